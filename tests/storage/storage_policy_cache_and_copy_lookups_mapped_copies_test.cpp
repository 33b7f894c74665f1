// The copies a data-copied statistics row names: a copy's name by id, and
// the copy of the policy that writes to the media of a copy that is none of
// the policy's.
#include "support/DataCopiedStatsSupport.h"

#include "Db/Tbl/archGroupCopy.h"

#include <cstring>

using namespace copiedstats;

INSTANTIATE_TEST_SUITE_P(Modes, DataCopiedStats, ::testing::Values(1, 0), modeName);

TEST_P(DataCopiedStats, CopyNamesAndMappedCopyIds)
{
    char name[1024];
    int rc = -1;
    std::strcpy(name, "old");
    EXPECT_STREQ("Primary", getArchGroupCopyName(12, name, &rc, nullptr));
    EXPECT_EQ(0, rc);
    EXPECT_STREQ("", getArchGroupCopyName(99, name, &rc, nullptr));
    EXPECT_EQ(100, rc);
    EXPECT_STREQ("", getArchGroupCopyName(99, name, nullptr, nullptr));

    KMManageDBForJM db;
    EvLogCapture capture;
    int copyId = 14;
    EXPECT_TRUE(db.fixCopyIDForGACP(kJob, kPolicy, copyId));
    EXPECT_EQ(15, copyId);
    EXPECT_TRUE(logged(capture, "Got mapped copyId [15] for input copyId [14].")) << allLines(capture);
    copyId = 12;
    EXPECT_TRUE(db.fixCopyIDForGACP(kJob, kPolicy, copyId));
    EXPECT_EQ(12, copyId);
    copyId = 12;
    EXPECT_FALSE(db.fixCopyIDForGACP(kJob, kPolicy + 1, copyId));  // another policy's copy
    EXPECT_EQ(12, copyId);
    EXPECT_TRUE(loggedPrefix(capture, "Failed to fix copyId for GACP. Error [100 - ")) << allLines(capture);
}
