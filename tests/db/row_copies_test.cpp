// A row copies as its family's header says, and a copy owns its texts. The
// README's example of a kept row is compiled here as written there
// (tests/CMakeLists.txt takes it from the README).
#include "support/DbFixture.h"
#include "LayerHelpers.h"
#include "Db/Proc/JMGetActiveStream.h"
#include "Db/Tbl/APP_Client.h"
#include "Db/Tbl/JMAdminJobStatsTable.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMJobStats.h"
#include "Db/Tbl/JMJobStreams.h"
#include "Db/Tbl/JMRestoreStats.h"

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

namespace {
namespace row_copies {

#include "readme/RowCopy.inc"

// The copies each policy offers, as the README lists them.
template <class Row, bool construct, bool assign>
constexpr bool copies = std::is_copy_constructible_v<Row> == construct && std::is_copy_assignable_v<Row> == assign;
static_assert(copies<JMRestoreStats_t, true, true> && !JMRestoreStats_t::kmdbOwnsText, "KMDB_COPY_MEMBERWISE");
static_assert(copies<JMAdminJobStatsTable_t, true, true> && JMAdminJobStatsTable_t::kmdbOwnsText, "KMDB_COPY_BOTH");
static_assert(copies<JMJobStats_t, false, true> && copies<JMJobInfo_t, false, true> && copies<APP_Client_t, false, true>,
              "KMDB_COPY_ASSIGN");
static_assert(copies<JMGetActiveStream_t, true, false>, "KMDB_COPY_CTOR");
static_assert(copies<JMJobStreams_t, false, false>, "KMDB_COPY_NONE");

char* ownedText(const std::string& text)
{
    char* owned = new char[text.size() + 1];
    std::strcpy(owned, text.c_str());
    return owned;
}

int insertJobWithTexts(int jobId, const std::string& description, const std::string& xml)
{
    JMJobStats t(nullptr);
    t.getDataPtr()->jobId = jobId;
    t.getDataPtr()->zorbitId = 2;
    t.getDataPtr()->jobDescription = ownedText(description);
    t.getDataPtr()->xmlJobInfo = ownedText(xml);
    return t.rowInsert(true);
}

} // namespace row_copies

class RowCopies : public DbTest {};

// The kept row's texts are its own: the object's next read fills the
// object's texts again, and its end frees them, and the kept row still
// holds what was read.
TEST_F(RowCopies, TheReadmesKeptRowOwnsItsTexts)
{
    using namespace row_copies;
    ASSERT_EQ(0, insertJobWithTexts(1, "first job", "<first/>"));
    ASSERT_EQ(0, insertJobWithTexts(2, "second job", "<second/>"));
    JMJobStats_t kept;
    {
        auto job = std::make_unique<JMJobStats>(nullptr);
        job->setWhere("jobId = 1");
        ASSERT_EQ(0, getOneRow(job.get(), false, -1, 0));
        keepJobRow(*job, &kept);
        EXPECT_NE(job->getDataPtr()->jobDescription, kept.jobDescription);
        EXPECT_NE(job->getDataPtr()->xmlJobInfo, kept.xmlJobInfo);
        job->setWhere("jobId = 2");
        ASSERT_EQ(0, getOneRow(job.get(), false, -1, 0));
        EXPECT_STREQ("second job", job->getDataPtr()->jobDescription);
    }
    EXPECT_EQ(1, kept.jobId);
    EXPECT_STREQ("first job", kept.jobDescription);
    EXPECT_STREQ("<first/>", kept.xmlJobInfo);
}

} // namespace
