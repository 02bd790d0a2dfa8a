/*
 * Checks host::StateStore, which holds at most one value per type. A placed value keeps its
 * address while many other types are placed after it. A second place of the same type, or a get of
 * a type never placed, aborts the program with a message naming the type. Those fatal cases run in
 * a child through run_in_child, so the abort is read from its exit status and standard error.
 */
#include "host/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <mutex>
#include <optional>
#include <string>

#include "child_run.h"

namespace {

// Its value field lets the test check that what was written through the first address is still
// read later.
struct Record {
    std::mutex lock;  // neither copyable nor movable: placed where it lives
    std::optional<std::string> value;
};

// Each N is a distinct type, so Other<0> to Other<63> add 64 entries to the store.
template <int N>
struct Other {
    int n = N;
};

// Places one Other<N> per N with a fold over the comma operator, in order of N.
template <int... N>
void place_others(host::StateStore& store, std::integer_sequence<int, N...>) {
    (store.place<Other<N>>(), ...);
}

TEST(StateStore, GivesBackThePlacedValueAtAFixedAddress) {
    host::StateStore store;
    store.place<Record>();
    store.place<int>(42);
    // The address is taken before the 64 other types go in; comparing it afterwards shows the
    // Record did not move when the map grew.
    auto* record = &store.get<Record>();
    record->value = "gardée";
    // Enough other types to make the map grow several times.
    place_others(store, std::make_integer_sequence<int, 64>{});
    EXPECT_EQ(&store.get<Record>(), record);
    EXPECT_EQ(store.get<Record>().value, "gardée");
    EXPECT_EQ(store.get<int>(), 42);
    EXPECT_EQ(store.get<Other<63>>().n, 63);
}

// Both misuses stop the program at once, naming the type.
TEST(StateStore, ASecondValueOfAPlacedTypeIsAFatalStop) {
    auto run = run_in_child([] {
        host::StateStore store;
        store.place<Record>();
        store.place<Record>();
    });
    // The child must die by SIGABRT, and its standard error must name both the misuse and the
    // type.
    ASSERT_TRUE(WIFSIGNALED(run.status));
    EXPECT_EQ(WTERMSIG(run.status), SIGABRT);
    EXPECT_NE(run.stderr_text.find("state already placed for type"), std::string::npos)
        << run.stderr_text;
    EXPECT_NE(run.stderr_text.find("Record"), std::string::npos) << run.stderr_text;
}

TEST(StateStore, LookingUpATypeNeverPlacedIsAFatalStop) {
    auto run = run_in_child([] {
        host::StateStore store;
        store.place<int>(1);
        (void)store.get<Record>();
    });
    ASSERT_TRUE(WIFSIGNALED(run.status));
    EXPECT_EQ(WTERMSIG(run.status), SIGABRT);
    EXPECT_NE(run.stderr_text.find("state not placed for type"), std::string::npos)
        << run.stderr_text;
    EXPECT_NE(run.stderr_text.find("Record"), std::string::npos) << run.stderr_text;
}

}  // namespace
