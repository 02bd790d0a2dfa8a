/*
 * Keeps each page's resources in two maps held in step: entries_ maps an id to its owner and
 * resource, and ids_ maps a resource's address back to that id. add charges the page's allowance
 * before filing anything, and recount resizes that same charge. find checks the owner, so get,
 * close and the lookups built on it never return another page's entry. close and release_page
 * erase from both maps before calling release, and gone_up_to_ lets add turn away pages that have
 * already been released.
 */
#include "host/families/resource_table.h"

#include <algorithm>
#include <limits>

#include "host/detail/main_thread_check.h"

namespace host::families {

// Ids run from 1 to the largest ResourceId, so 0 and negatives are refused here, before any
// lookup.
Result<std::int64_t> id_arg(const Json& args, std::string_view name) {
    return integer_arg(args, name, 1, std::numeric_limits<ResourceId>::max());
}

Result<std::optional<std::int64_t>> optional_id_arg(const Json& args, std::string_view name) {
    return optional_integer_arg(args, name, 1, std::numeric_limits<ResourceId>::max());
}

Result<ResourceId> ResourceTable::add(const PageKey& owner, std::shared_ptr<Resource> resource) {
    assert_main_thread();
    // A page counts as gone when its number is at or below the last page released for its webview.
    // For example, once page 3 is released, a late add for page 2 or 3 releases the resource at
    // once and hands out a fresh id that no entry holds.
    if (auto gone = gone_up_to_.find(owner.webview);
        gone != gone_up_to_.end() && owner.page <= gone->second) {
        resource->release();
        return next_++;
    }
    // The charge covers the resource's own bytes plus entry_bytes for its place in the maps. A
    // refusal returns before anything is filed or an id is spent.
    auto charge = allowances_.charge(owner, resource->kept_bytes() + entry_bytes, resource->kind());
    if (!charge) {
        return std::unexpected(charge.error());
    }
    // The charge travels with the resource, so it is given back with it even after the table has
    // dropped it.
    resource->charge_ = std::move(*charge);
    auto id = next_++;
    // ids_ is keyed by the raw address, which stays valid as long as the entry below holds the
    // shared_ptr.
    ids_.emplace(resource.get(), id);
    entries_.emplace(id, Entry{owner, std::move(resource)});
    return id;
}

Result<void> ResourceTable::recount(Resource& resource) {
    assert_main_thread();
    // The count includes entry_bytes again, so it matches what add charged.
    return resource.charge_.resize(resource.kept_bytes() + entry_bytes, resource.kind());
}

std::optional<ResourceId> ResourceTable::id_of(const PageKey& owner,
                                               const Resource& resource) const {
    assert_main_thread();
    auto found = ids_.find(&resource);
    // An id filed under another page is hidden as if absent. at() cannot fail here as long as both
    // maps are kept in step.
    if (found == ids_.end() || !(entries_.at(found->second).owner == owner)) {
        return std::nullopt;
    }
    return found->second;
}

Result<std::shared_ptr<Resource>> ResourceTable::find(const PageKey& owner, std::int64_t id) const {
    assert_main_thread();
    // An id outside the ResourceId range, such as 0 or 2^32, skips the lookup instead of being cut
    // down by the cast onto some other id.
    auto found = id > 0 && id <= std::numeric_limits<ResourceId>::max()
                     ? entries_.find(static_cast<ResourceId>(id))
                     : entries_.end();
    // Another page's resource is as good as none to this one.
    if (found == entries_.end() || !(found->second.owner == owner)) {
        return std::unexpected("there is no resource with id " + std::to_string(id));
    }
    return found->second.resource;
}

Result<void> ResourceTable::close(const PageKey& owner, std::int64_t id) {
    assert_main_thread();
    auto found = find(owner, id);
    if (!found) {
        return std::unexpected(found.error());
    }
    // find has already checked the range, so this cast cannot wrap. The local shared_ptr keeps the
    // resource alive after both erases, so release still has an object to run on.
    entries_.erase(static_cast<ResourceId>(id));
    ids_.erase(found->get());
    (*found)->release();
    return {};
}

void ResourceTable::release_page(const PageKey& owner) {
    assert_main_thread();
    // max keeps the mark from moving back when an older page of the same view is released after a
    // newer one.
    auto& last_gone = gone_up_to_[owner.webview];
    last_gone = std::max(last_gone, owner.page);
    std::vector<std::shared_ptr<Resource>> gone;
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        if (entry->second.owner == owner) {
            ids_.erase(entry->second.resource.get());
            gone.push_back(std::move(entry->second.resource));
            entry = entries_.erase(entry);
        } else {
            ++entry;
        }
    }
    // Released after the table is consistent again: a release may look at it.
    for (const auto& resource : gone) {
        resource->release();
    }
}

}  // namespace host::families
