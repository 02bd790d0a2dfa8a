#pragma once

// Things that pages make through the families (images, menus and their items,
// tray icons), held by numeric id for the page that made them, each counted
// against its page's allowance. A page sees only its own; they are released
// when it closes them or when it goes away. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/args.h"
#include "host/families/allowance.h"
#include "host/families/page.h"

namespace host::families {

using ResourceId = std::uint32_t;

// The id of a resource in the argument `name`.
Result<std::int64_t> id_arg(const Json& args, std::string_view name);
// The same, or nothing when the argument is absent or null.
Result<std::optional<std::int64_t>> optional_id_arg(const Json& args, std::string_view name);

class Resource {
  public:
    virtual ~Resource() = default;
    // What the page calls it in messages, such as "image".
    virtual std::string_view kind() const = 0;
    // Undoes what the resource does outside the table (a tray icon leaves the
    // tray); called once, when the page closes it or goes away.
    virtual void release() {}
    // What the resource takes in the host, in bytes: itself and what it
    // holds of its own (pixels, texts, lists).
    virtual std::size_t kept_bytes() const = 0;

  private:
    friend class ResourceTable;
    // Given back when the resource goes, on whichever thread that is.
    Charge charge_;
};

class ResourceTable {
  public:
    explicit ResourceTable(Allowances& allowances) : allowances_{allowances} {}

    // Files the resource under the page and counts it, with its place here,
    // against the page's allowance; refused when the page would keep too
    // much. A page that has gone (one made on a worker may come late) keeps
    // nothing: the resource is released at once, and its id leads nowhere.
    Result<ResourceId> add(const PageKey& owner, std::shared_ptr<Resource> resource);
    // Counts the resource anew once it has changed; refused, with the count
    // as it was, when its page would keep too much.
    Result<void> recount(Resource& resource);

    // What a resource's place in the table takes: its node in either map and
    // the block that shares it.
    static constexpr std::size_t entry_bytes = 192;

    // The resource of that id if the page owns it, as a T; `what` names T in
    // the error, such as "an image".
    template <class T>
    Result<std::shared_ptr<T>> get(const PageKey& owner, std::int64_t id,
                                   std::string_view what) const {
        auto found = find(owner, id);
        if (!found) {
            return std::unexpected(found.error());
        }
        auto typed = std::dynamic_pointer_cast<T>(*found);
        if (!typed) {
            return std::unexpected("the resource " + std::to_string(id) + " is " +
                                   std::string{(*found)->kind()} + ", not " + std::string{what});
        }
        return typed;
    }

    // The id under which the page holds this resource, if it does.
    std::optional<ResourceId> id_of(const PageKey& owner, const Resource& resource) const;

    Result<std::shared_ptr<Resource>> find(const PageKey& owner, std::int64_t id) const;
    // The page's resources of type T, in the order they were made.
    template <class T>
    std::vector<std::pair<ResourceId, std::shared_ptr<T>>> all_of(const PageKey& owner) const {
        std::vector<std::pair<ResourceId, std::shared_ptr<T>>> found;
        for (const auto& [id, entry] : entries_) {
            if (entry.owner == owner) {
                if (auto typed = std::dynamic_pointer_cast<T>(entry.resource)) {
                    found.emplace_back(id, std::move(typed));
                }
            }
        }
        return found;
    }

    Result<void> close(const PageKey& owner, std::int64_t id);
    // Releases every resource of the page.
    void release_page(const PageKey& owner);

  private:
    struct Entry {
        PageKey owner;
        std::shared_ptr<Resource> resource;
    };
    Allowances& allowances_;
    // Ids are never reused, so a stale id never reaches a newer resource.
    ResourceId next_ = 1;
    std::map<ResourceId, Entry> entries_;
    std::unordered_map<const Resource*, ResourceId> ids_;
    // For each webview, the last of its pages released: a view's pages are
    // numbered in the order it shows them, so every one up to it has gone.
    std::map<std::string, std::uint64_t, std::less<>> gone_up_to_;
};

}  // namespace host::families
