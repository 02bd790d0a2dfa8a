/*
 * Counts the bytes each page keeps in the host against largest_kept. Allowances holds weak
 * pointers to per-page Allowance counters; charge checks room with fits, makes the page's
 * Allowance if none is live, and returns a Charge that holds it. A Charge adds its bytes to the
 * page's count and the shared total when made, changes both in resize, and takes them back in
 * give_back, so a page's Allowance lives until its last Charge goes.
 */
#include "host/families/allowance.h"

#include <algorithm>
#include <string>

#include "host/detail/main_thread_check.h"

namespace host::families {

// held is atomic because charges are given back on any thread; total is one counter shared by
// every page's Allowance and by Allowances::kept().
struct Allowance {
    explicit Allowance(std::shared_ptr<std::atomic<std::size_t>> all) : total{std::move(all)} {}

    std::atomic<std::size_t> held = 0;
    const std::shared_ptr<std::atomic<std::size_t>> total;
};

namespace {

Result<void> fits(const Allowance* allowance, std::size_t more, std::string_view what) {
    std::size_t held = allowance != nullptr ? allowance->held.load() : 0;
    // min keeps the subtraction from wrapping when held is already past the bound; a null
    // allowance counts as holding nothing. Example: held 200 MiB and more 60 MiB leaves room for
    // 56 MiB, so it is refused.
    if (more > largest_kept - std::min(held, largest_kept)) {
        return std::unexpected("a page may keep " + std::to_string(largest_kept) +
                               " bytes (256 MiB) in the host; this one keeps " +
                               std::to_string(held) + ", and " + std::string{what} +
                               " would take " + std::to_string(more) + " more");
    }
    return {};
}

}  // namespace

Charge::Charge(std::shared_ptr<Allowance> allowance, std::size_t bytes)
    : allowance_{std::move(allowance)}, bytes_{bytes} {
    allowance_->held += bytes_;
    *allowance_->total += bytes_;
}

// The moved-from charge keeps no allowance and zero bytes, so its destructor gives nothing back
// twice.
Charge::Charge(Charge&& other) noexcept
    : allowance_{std::move(other.allowance_)}, bytes_{std::exchange(other.bytes_, 0)} {}

Charge& Charge::operator=(Charge&& other) noexcept {
    if (this != &other) {
        // This charge's own bytes go back before it takes over the other's.
        give_back();
        allowance_ = std::move(other.allowance_);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

Charge::~Charge() {
    give_back();
}

void Charge::give_back() {
    if (allowance_) {
        allowance_->held -= bytes_;
        *allowance_->total -= bytes_;
    }
    bytes_ = 0;
}

Result<void> Charge::resize(std::size_t bytes, std::string_view what) {
    assert_main_thread();
    // A default-made Charge has no allowance, so it only records the size, with no bound checked.
    if (!allowance_) {
        bytes_ = bytes;
        return {};
    }
    if (bytes > bytes_) {
        // Only growth is checked; shrinking always succeeds.
        if (auto room = fits(allowance_.get(), bytes - bytes_, what); !room) {
            return room;
        }
        allowance_->held += bytes - bytes_;
        *allowance_->total += bytes - bytes_;
    } else {
        allowance_->held -= bytes_ - bytes;
        *allowance_->total -= bytes_ - bytes;
    }
    bytes_ = bytes;
    return {};
}

Allowances::Allowances() : total_{std::make_shared<std::atomic<std::size_t>>(0)} {}

std::shared_ptr<Allowance> Allowances::of(const PageKey& page) const {
    for (const auto& [key, allowance] : pages_) {
        if (key == page) {
            return allowance.lock();
        }
    }
    return nullptr;
}

Result<Charge> Allowances::charge(const PageKey& page, std::size_t bytes, std::string_view what) {
    assert_main_thread();
    auto allowance = of(page);
    if (auto room = fits(allowance.get(), bytes, what); !room) {
        return std::unexpected(room.error());
    }
    if (!allowance) {
        // Pages whose charges have all gone are forgotten.
        std::erase_if(pages_, [&](const auto& entry) {
            return entry.first == page || entry.second.expired();
        });
        allowance = std::make_shared<Allowance>(total_);
        // pages_ keeps only a weak pointer, so the Allowance lives only as long as some Charge
        // holds it.
        pages_.emplace_back(page, allowance);
    }
    return Charge{std::move(allowance), bytes};
}

Result<void> Allowances::check(const PageKey& page, std::size_t bytes,
                               std::string_view what) const {
    assert_main_thread();
    return fits(of(page).get(), bytes, what);
}

std::size_t Allowances::kept(const PageKey& page) const {
    auto allowance = of(page);
    return allowance ? allowance->held.load() : 0;
}

std::size_t Allowances::kept() const {
    return *total_;
}

}  // namespace host::families
