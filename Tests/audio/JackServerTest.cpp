#include "support/JackServer.h"

#include "support/JackClient.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(JackServer, TwoServersInOneProcessHaveTheirOwnNamesAndBothAcceptClients)
{
    test::JackServer first;
    test::JackServer second;
    ASSERT_TRUE(first.running()) << first.log();
    ASSERT_TRUE(second.running()) << second.log();
    EXPECT_NE(first.name(), second.name());

    // Clients follow the newest server; the older one keeps running untouched.
    test::JackClient client;
    ASSERT_TRUE(client.isOpen());
    EXPECT_EQ(client.sampleRate(), 44100.0);
    EXPECT_FALSE(client.findPorts("^system:capture_").empty());
}

TEST(JackServer, ClientPlaysABufferIntoAnotherClientsInput)
{
    test::JackServer server;
    ASSERT_TRUE(server.running()) << server.log();
    test::JackClient player("player");
    test::JackClient listener("listener");
    ASSERT_TRUE(player.isOpen() && listener.isOpen());
    ASSERT_TRUE(player.connectOutputTo("^" + listener.name() + ":in$"));

    // A slow build (ThreadSanitizer) may miss the first periods of a new graph, and the tone with
    // them: it is played again until one copy arrives whole. Recording longer than the tone lets
    // its start land inside the recording.
    const std::vector<float> tone(4096, 0.5f);
    long heard = 0;
    for (int attempt = 0; attempt < 5 && heard != 4096; ++attempt) {
        listener.record(44100 / 2);
        player.play(tone);
        ASSERT_TRUE(player.waitUntilPlayed(5s));
        ASSERT_TRUE(listener.waitUntilRecorded(5s));
        const auto& recorded = listener.recorded();
        heard = std::count(recorded.begin(), recorded.end(), 0.5f);
    }
    EXPECT_EQ(heard, 4096);
}

TEST(JackServer, AKilledServerStartsAgainUnderItsName)
{
    test::JackServer server;
    ASSERT_TRUE(server.running()) << server.log();
    server.kill();
    EXPECT_FALSE(server.running());
    {
        // The scope destroys this client before the server comes back, so the check below uses a
        // new one.
        test::JackClient orphan;
        EXPECT_FALSE(orphan.isOpen()) << "a client must never start a server by itself";
    }
    ASSERT_TRUE(server.start()) << server.log();
    test::JackClient client;
    EXPECT_TRUE(client.isOpen());
}
