#pragma once

// What each page keeps in the host, counted in bytes against a bound of
// its own: the images, menus and their items, tray icons and listeners it
// makes, with what the platform makes of them while they are shown. Each
// thing carries the charge it was counted with, set when it is made and
// changed with it, and given back when it goes, on whichever thread that
// is (an image may go last on a worker): counting a call costs no walk over
// what the page already keeps.

#include <atomic>
#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "host/args.h"
#include "host/families/page.h"

namespace host::families {

// The most a page may keep in the host, all things together: far more than
// the icons, menus and listeners of any application need, and little enough
// for the laptops the program runs on.
inline constexpr std::size_t largest_kept = 256 * 1024 * 1024;

struct Allowance;

// Bytes counted against one page, for as long as the charge lives. Made on
// the main thread; given back on any.
class Charge {
  public:
    Charge() = default;
    Charge(Charge&& other) noexcept;
    Charge& operator=(Charge&& other) noexcept;
    Charge(const Charge&) = delete;
    Charge& operator=(const Charge&) = delete;
    ~Charge();

    std::size_t bytes() const { return bytes_; }
    // Counts `bytes` in place of what the charge counted; refused, with the
    // charge as it was, when the page would keep more than its bound. `what`
    // names what takes more, such as "the menu item". Main thread only; the
    // charge is one that Allowances::charge made.
    Result<void> resize(std::size_t bytes, std::string_view what);

  private:
    friend class Allowances;
    Charge(std::shared_ptr<Allowance> allowance, std::size_t bytes);
    void give_back();

    std::shared_ptr<Allowance> allowance_;
    std::size_t bytes_ = 0;
};

class Allowances {
  public:
    Allowances();

    // A charge of `bytes` for the page; refused when the page would keep
    // more than `largest_kept`. Main thread only.
    Result<Charge> charge(const PageKey& page, std::size_t bytes, std::string_view what);
    // Whether the page may keep that much more, without counting it.
    Result<void> check(const PageKey& page, std::size_t bytes, std::string_view what) const;

    // What the page keeps. Main thread only.
    std::size_t kept(const PageKey& page) const;
    // What pages keep in all, those that have gone included as long as
    // something they made is left. Any thread.
    std::size_t kept() const;

  private:
    std::shared_ptr<Allowance> of(const PageKey& page) const;

    // A page's allowance lives as long as its charges do; the list holds
    // the pages that keep something, a few at a time.
    std::vector<std::pair<PageKey, std::weak_ptr<Allowance>>> pages_;
    std::shared_ptr<std::atomic<std::size_t>> total_;
};

}  // namespace host::families
