#include "shell/playqueue.h"

#include <gtest/gtest.h>

TEST(PlayQueue, EmptyHasNoTrackAndCannotMove) {
    PlayQueue queue;
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(queue.Current(), "");
    EXPECT_FALSE(queue.HasNext());
    EXPECT_FALSE(queue.HasPrevious());
    EXPECT_FALSE(queue.MoveNext());
    EXPECT_FALSE(queue.MovePrevious());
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
    EXPECT_FALSE(queue.MovePrevious());
    EXPECT_EQ(queue.Current(), "/a.mp3");
}

TEST(PlayQueue, ReplacingStartsAtTheFirstOfTheNewTracks) {
    PlayQueue queue;
    queue.Replace({"/a.mp3", "/b.ogg", "/c.xm"});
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
    queue.MoveTo(2);
    EXPECT_EQ(queue.Current(), "/b.ogg");
}
