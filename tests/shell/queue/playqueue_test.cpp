/*
 * Checks the play queue by itself: a list of paths, a current track, and the moves that shuffle
 * and repeat change. The paths are made-up strings, since the tests compare text and play nothing.
 * A test fills the queue with Replace, sets the modes, then moves and reads Current after the
 * moves. For shuffled orders the queue's source of random numbers is replaced by a seeded
 * generator, so a failure comes back on the next run.
 */
#include "shell/playqueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

TEST(PlayQueue, EmptyHasNoTrackAndCannotMove) {
    PlayQueue queue;
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(queue.Current(), "");
    EXPECT_FALSE(queue.HasNext());
    EXPECT_FALSE(queue.HasPrevious());
    EXPECT_FALSE(queue.MoveNext());
    EXPECT_FALSE(queue.MovePrevious());
    // The position is 0 for an empty queue as well as at the first track, so it takes Empty to
    // tell the two apart.
    EXPECT_EQ(queue.Position(), 0u);
}

TEST(PlayQueue, WalksForwardToTheLastAndBackToTheFirst) {
    PlayQueue queue;
    queue.Replace({"/a.mp3", "/b.ogg", "/c.xm"});
    EXPECT_EQ(queue.Current(), "/a.mp3");
    EXPECT_FALSE(queue.HasPrevious());
    EXPECT_TRUE(queue.MoveNext());
    EXPECT_EQ(queue.Current(), "/b.ogg");
    EXPECT_TRUE(queue.HasPrevious());
    EXPECT_TRUE(queue.MoveNext());
    EXPECT_EQ(queue.Current(), "/c.xm");
    EXPECT_FALSE(queue.HasNext());
    EXPECT_FALSE(queue.MoveNext());  // the last stays current: no repeat
    EXPECT_EQ(queue.Current(), "/c.xm");
    EXPECT_TRUE(queue.MovePrevious());
    EXPECT_TRUE(queue.MovePrevious());
    // A refused move leaves the current track as it was, at this end as at the other.
    EXPECT_FALSE(queue.MovePrevious());
    EXPECT_EQ(queue.Current(), "/a.mp3");
}

TEST(PlayQueue, ReplacingStartsAtTheFirstOfTheNewTracks) {
    PlayQueue queue;
    queue.Replace({"/a.mp3", "/b.ogg", "/c.xm"});
    // Two moves bring the position to 2, which would lie past the end of the two new tracks if
    // Replace kept it.
    queue.MoveNext();
    queue.MoveNext();
    queue.Replace({"/d.wav", "/e.it"});
    EXPECT_EQ(queue.Size(), 2u);
    EXPECT_EQ(queue.Position(), 0u);
    EXPECT_EQ(queue.Current(), "/d.wav");
    EXPECT_TRUE(queue.HasNext());
    queue.Clear();
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(queue.Current(), "");
}

TEST(PlayQueue, MoveToIgnoresPositionsPastTheEnd) {
    PlayQueue queue;
    queue.Replace({"/a.mp3", "/b.ogg"});
    queue.MoveTo(1);
    EXPECT_EQ(queue.Current(), "/b.ogg");
    // With two tracks the last position is 1, so 2 is the first one out of range, and the call
    // changes nothing.
    queue.MoveTo(2);
    EXPECT_EQ(queue.Current(), "/b.ogg");
}

namespace {

// Already in sorted order, so Sorted(played) == Five means that each track was played exactly
// once.
const std::vector<std::string> Five = {"/1.wav", "/2.wav", "/3.wav", "/4.wav", "/5.wav"};

// A queue of the five whose shuffles draw from a generator seeded with seed.
PlayQueue Seeded(unsigned seed) {
    PlayQueue queue;
    // Shared, because the generator must outlive this function: the function stored in the queue
    // keeps it alive, and copies of that function draw from the same sequence.
    auto generator = std::make_shared<std::mt19937>(seed);
    queue.RandomBelow = [generator](size_t n) {
        // The distribution includes both ends, hence n - 1. n must be at least 1, since 0 would
        // wrap to the largest size_t.
        return std::uniform_int_distribution<size_t>(0, n - 1)(*generator);
    };
    queue.Replace(Five);
    return queue;
}

// The current track, then the next one count times.
std::vector<std::string> Walk(PlayQueue& queue, size_t count) {
    // The result has count + 1 entries, as the track already playing comes first.
    std::vector<std::string> played = {queue.Current()};
    for (size_t i = 0; i < count; ++i) {
        // EXPECT, because gtest's ASSERT macros return without a value and so cannot be used in a
        // function that returns one.
        EXPECT_TRUE(queue.MoveNext()) << "after " << played.size();
        played.push_back(queue.Current());
    }
    return played;
}

// Takes a copy, so the caller's list keeps the order in which it was played.
std::vector<std::string> Sorted(std::vector<std::string> paths) {
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace

TEST(PlayQueue, EveryTrackHasAnIdOfItsOwnAndANewQueueNewOnes) {
    PlayQueue queue;
    queue.Replace({"/a.mp3", "/a.mp3", "/b.ogg"});  // the same file twice: two tracks
    // A copy, still needed after the queue is replaced, when these ids must no longer be found.
    const std::vector<uint32_t> first = queue.Ids();
    ASSERT_EQ(first.size(), 3u);
    // A set drops duplicates, so a size of 3 proves the ids distinct.
    EXPECT_EQ(std::set<uint32_t>(first.begin(), first.end()).size(), 3u);
    // 0 is kept free to mean "no track", as CurrentId gives for an empty queue further down.
    EXPECT_EQ(std::count(first.begin(), first.end(), 0u), 0);
    EXPECT_EQ(queue.CurrentId(), first[0]);
    queue.MoveNext();
    EXPECT_EQ(queue.CurrentId(), first[1]);
    queue.Replace({"/a.mp3"});
    // The path is the same as before but the id is not, so an id kept from the old list cannot
    // reach a track of the new one.
    EXPECT_EQ(std::count(first.begin(), first.end(), queue.Ids()[0]), 0);
    EXPECT_TRUE(queue.MoveToId(queue.Ids()[0]));
    EXPECT_FALSE(queue.MoveToId(first[2]));
    EXPECT_FALSE(queue.MoveToId(0));
    queue.Clear();
    EXPECT_EQ(queue.CurrentId(), 0u);
}

TEST(PlayQueue, ShuffledEveryTrackPlaysOnceAndPreviousWalksBackThroughThem) {
    for (unsigned seed : {1u, 2u, 3u, 42u, 1000u}) {
        PlayQueue queue = Seeded(seed);
        queue.MoveNext();  // the second track plays when shuffle is turned on
        queue.SetShuffle(true);
        EXPECT_EQ(queue.Current(), "/2.wav") << "the current track goes on";
        // The current track and the three others still to come; with the first one added below
        // that makes five.
        std::vector<std::string> played = Walk(queue, 3);
        EXPECT_FALSE(queue.HasNext()) << seed;
        EXPECT_FALSE(queue.MoveNext());
        // The first, played before shuffle was on, is not played again in this round.
        played.insert(played.begin(), "/1.wav");
        EXPECT_EQ(Sorted(played), Five) << seed;
        // Starts at the last track played and goes back one step at a time, down to "/1.wav" at
        // index 0.
        for (size_t i = played.size() - 1; i > 0; --i) {
            ASSERT_TRUE(queue.MovePrevious()) << seed;
            EXPECT_EQ(queue.Current(), played[i - 1]) << seed;
        }
        EXPECT_FALSE(queue.HasPrevious());
        // Forward again, the same order.
        EXPECT_EQ(Walk(queue, 4), played) << seed;
    }
}

TEST(PlayQueue, ShuffleOrdersDifferBetweenSeedsAndNotEveryOneIsTheListsOrder) {
    std::set<std::vector<std::string>> orders;
    for (unsigned seed = 0; seed < 20; ++seed) {
        PlayQueue queue = Seeded(seed);
        queue.SetShuffle(true);
        orders.insert(Walk(queue, 4));
    }
    // The first track stays current when shuffle is turned on, which leaves 4! = 24 possible
    // orders. The bound is loose because the standard does not fix which numbers the distribution
    // makes of a seed, so libraries may differ.
    EXPECT_GT(orders.size(), 10u);
}

TEST(PlayQueue, ARepeatedShuffledQueuePlaysEachRoundWholeAndNeverOneTrackTwiceInARow) {
    for (unsigned seed : {5u, 6u, 7u, 8u}) {
        PlayQueue queue = Seeded(seed);
        queue.SetRepeat(TRepeat::Playlist);
        queue.SetShuffle(true);
        // 14 moves and the starting track make 15 entries, three rounds of five.
        const std::vector<std::string> played = Walk(queue, 3 * 5 - 1);
        for (size_t round = 0; round < 3; ++round) {
            // Round 1, for example, covers the indexes 5 to 9.
            const std::vector<std::string> one(played.begin() + round * 5,
                                               played.begin() + round * 5 + 5);
            EXPECT_EQ(Sorted(one), Five) << "seed " << seed << " round " << round;
        }
        // The places that matter are the borders, at indexes 5 and 10, where a new round could
        // begin with the track that ended the one before.
        for (size_t i = 1; i < played.size(); ++i)
            EXPECT_NE(played[i], played[i - 1]) << "seed " << seed << " at " << i;
        // Back through the round before as well.
        for (size_t i = played.size() - 1; i > played.size() - 8; --i) {
            // i runs from 14 down to 8: seven steps that end at played[7] and cross the border
            // between the third and second rounds.
            ASSERT_TRUE(queue.MovePrevious());
            EXPECT_EQ(queue.Current(), played[i - 1]);
        }
    }
}

TEST(PlayQueue, RepeatingATrackStaysOnItAtItsEndButNotForNext) {
    PlayQueue queue;
    queue.Replace({"/a.mp3", "/b.ogg"});
    queue.SetRepeat(TRepeat::Track);
    // True means that there is something to play, even though the current track has not changed.
    EXPECT_TRUE(queue.MoveOnAtEnd());
    EXPECT_EQ(queue.Current(), "/a.mp3");
    EXPECT_TRUE(queue.MoveNext());
    EXPECT_EQ(queue.Current(), "/b.ogg");
    EXPECT_TRUE(queue.MoveOnAtEnd()) << "the last track repeats too";
    EXPECT_EQ(queue.Current(), "/b.ogg");
    // Repeating one track does not make the queue go round: for Next, the last is still the last.
    EXPECT_FALSE(queue.HasNext());
    queue.SetRepeat(TRepeat::None);
    EXPECT_FALSE(queue.MoveOnAtEnd());
    queue.Clear();
    queue.SetRepeat(TRepeat::Track);
    EXPECT_FALSE(queue.MoveOnAtEnd()) << "an empty queue has nothing to repeat";
}

TEST(PlayQueue, RepeatingTheQueueGoesFromTheLastToTheFirst) {
    PlayQueue queue;
    queue.Replace({"/a.mp3", "/b.ogg", "/c.xm"});
    queue.SetRepeat(TRepeat::Playlist);
    EXPECT_EQ(Walk(queue, 4),
              (std::vector<std::string>{"/a.mp3", "/b.ogg", "/c.xm", "/a.mp3", "/b.ogg"}));
    queue.MoveTo(2);
    // The end of a track goes round just as MoveNext does.
    EXPECT_TRUE(queue.MoveOnAtEnd());
    EXPECT_EQ(queue.Current(), "/a.mp3");
    // The repeat mode outlasts the new list, so a queue of one track has itself as its next.
    queue.Replace({"/only.wav"});
    EXPECT_TRUE(queue.HasNext());
    EXPECT_TRUE(queue.MoveNext());
    EXPECT_EQ(queue.Current(), "/only.wav");
    queue.SetShuffle(true);
    // With a single track, the rule against the same one twice in a row has to give way.
    EXPECT_TRUE(queue.MoveNext()) << "shuffled, one track repeats as well";
    EXPECT_EQ(queue.Current(), "/only.wav");
}

TEST(PlayQueue, ShuffleOffGoesOnInTheListsOrderFromTheCurrentTrack) {
    PlayQueue queue = Seeded(1);
    queue.SetShuffle(true);
    queue.MoveNext();
    const std::string current = queue.Current();
    queue.SetShuffle(false);
    EXPECT_EQ(queue.Current(), current);
    const size_t at = queue.Position();
    // With shuffle off, Position is the index in the list as it was given.
    EXPECT_EQ(Five[at], current);
    EXPECT_EQ(queue.HasNext(), at + 1 < Five.size());
    EXPECT_EQ(queue.HasPrevious(), at > 0);
    // Guards the index used at the end. If another generator made the shuffled move land on
    // "/5.wav", at would be 4 with nothing after it, and the seed would need changing.
    ASSERT_LT(at + 1, Five.size()) << "the seed leaves a track after the current one";
    EXPECT_TRUE(queue.MoveNext());
    EXPECT_EQ(queue.Current(), Five[at + 1]);
}

TEST(PlayQueue, AShuffledJumpPlaysThatTrackNextAndTheRestStillOnce) {
    for (unsigned seed : {11u, 12u, 13u}) {
        PlayQueue queue = Seeded(seed);
        queue.SetShuffle(true);
        queue.MoveNext();
        const std::string first = Five[0], second = queue.Current();
        // A track still to come.
        size_t target = 0;
        while (Five[target] == first || Five[target] == second) ++target;
        // MoveTo takes an index in the list, not in the shuffled order: the track expected is
        // Five[target].
        queue.MoveTo(target);
        EXPECT_EQ(queue.Current(), Five[target]);
        // Three tracks have been heard by now, so two moves finish the round.
        std::vector<std::string> played = Walk(queue, 2);
        played.insert(played.begin(), {first, second});
        EXPECT_FALSE(queue.HasNext()) << seed;
        EXPECT_EQ(Sorted(played), Five) << seed;
        // Back: the track jumped from, then the first.
        queue.MovePrevious();
        queue.MovePrevious();
        queue.MovePrevious();
        // The round ended at the fifth track, so three steps back lead to the second, the one
        // jumped from.
        EXPECT_EQ(queue.Current(), second);
    }
}

TEST(PlayQueue, AQueueReplacedWhileShuffledStartsAtItsFirstTrack) {
    PlayQueue queue = Seeded(9);
    queue.SetShuffle(true);
    queue.Replace({"/x.wav", "/y.wav", "/z.wav"});
    // The first track of a new list is not shuffled away; the two after it may come in either
    // order, hence the sorted comparison.
    EXPECT_EQ(queue.Current(), "/x.wav");
    std::vector<std::string> played = Walk(queue, 2);
    EXPECT_EQ(Sorted(played), (std::vector<std::string>{"/x.wav", "/y.wav", "/z.wav"}));
}

// A move that found nothing to play goes back to the place before it: the same track, and
// a repeated shuffled queue's order without the round the move added. A place taken before
// the list changed is no place in the new one.
TEST(PlayQueue, ReturningToAPlaceUndoesTheMovesButNotANewList) {
    PlayQueue queue = Seeded(4);
    // Replaces the five tracks but keeps the seeded generator.
    queue.Replace({"/a.wav", "/b.wav", "/c.wav"});
    queue.SetShuffle(true);
    queue.SetRepeat(TRepeat::Playlist);
    // Two moves in a list of three reach the last track of the round.
    Walk(queue, 2);
    const std::string last = queue.Current();
    PlayQueue::TPlace place = queue.Place();
    EXPECT_TRUE(queue.MoveNext());  // a new round after the last
    queue.ReturnTo(place);
    EXPECT_EQ(queue.Current(), last);
    EXPECT_TRUE(queue.HasPrevious());
    std::vector<std::string> back;
    while (queue.MovePrevious()) back.push_back(queue.Current());
    // The two tracks before the last one. The loop ends because MovePrevious refuses at the start,
    // even with repeat on.
    EXPECT_EQ(back.size(), 2u);

    place = queue.Place();
    queue.Replace({"/x.wav", "/y.wav"});
    queue.MoveNext();
    queue.ReturnTo(place);
    // In a list of two that starts at "/x.wav", the move could lead just to "/y.wav". The old
    // place is ignored, so that track stays current.
    EXPECT_EQ(queue.Current(), "/y.wav");
}
