// The one-slot channel between the facility's threads and the receiver.

#include "process/channel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <thread>
#include <vector>

namespace {

using process::Channel;
using process::StdoutLine;

// The bytes of a stdout line, or "<closed>" for the empty optional receive gives once the channel
// is closed; std::get throws for any other kind of event.
std::string text_of(const std::optional<process::Event>& event) {
    return event ? std::get<StdoutLine>(*event).bytes : "<closed>";
}

// The 1 is the count of senders, so this one sender_done closes the channel, yet the event still
// in the slot is received first, and every later receive stays empty.
TEST(Channel, AnEventLeftWhenTheLastSenderFinishesIsStillReceived) {
    Channel channel(1);
    ASSERT_TRUE(channel.send(StdoutLine{"last"}));
    channel.sender_done();
    EXPECT_EQ(text_of(channel.receive()), "last");
    EXPECT_EQ(text_of(channel.receive()), "<closed>");
    EXPECT_EQ(text_of(channel.receive()), "<closed>");
}

// The second send finds the slot full and waits; receiver_done makes it return false, whether it
// was already waiting or not, and every send after that fails at once.
TEST(Channel, ASenderWaitingForRoomGivesUpWhenTheReceiverGoes) {
    Channel channel(1);
    ASSERT_TRUE(channel.send(StdoutLine{"fills the slot"}));
    bool delivered = true;
    std::thread sender([&] { delivered = channel.send(StdoutLine{"waits for room"}); });
    channel.receiver_done();
    sender.join();
    EXPECT_FALSE(delivered);
    EXPECT_FALSE(channel.send(StdoutLine{"after"}));
}

// The channel is made for three senders and closes only after the third sender_done, so the loop
// ends once all 60000 events are taken.
TEST(Channel, EverySendersEventsArriveInTheirOrderThenTheChannelCloses) {
    constexpr int senders = 3;
    constexpr int per_sender = 20000;
    Channel channel(senders);
    std::vector<std::jthread> threads;
    for (int sender = 0; sender < senders; ++sender) {
        threads.emplace_back([&channel, sender] {
            for (int i = 0; i < per_sender; ++i) {
                channel.send(StdoutLine{std::to_string(sender) + " " + std::to_string(i)});
            }
            channel.sender_done();
        });
    }
    std::map<int, int> next_of;
    int received = 0;
    int out_of_order = 0;
    while (std::optional<process::Event> event = channel.receive()) {
        int sender = 0;
        int index = 0;
        // Each text is "SENDER INDEX", as the senders built it.
        std::sscanf(std::get<StdoutLine>(*event).bytes.c_str(), "%d %d", &sender, &index);
        // A sender's first expected index is 0, the map's default; any index other than the one
        // after its last counts as out of order.
        out_of_order += index == next_of[sender] ? 0 : 1;
        next_of[sender] = index + 1;
        ++received;
    }
    EXPECT_EQ(received, senders * per_sender);
    EXPECT_EQ(out_of_order, 0);
}

}  // namespace
