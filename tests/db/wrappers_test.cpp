// Procedure wrappers on the embedded database: row by row with the failures
// logged under the caller's tag, and the whole result as one XML text.
#include "support/DbFixture.h"
#include "Db/KMDBWrapperInstances.h"
#include "platform/db/DBtable.h"
#include "platform/log/EvLogCapture.h"

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// Wraps text as an SQL string literal and doubles each single quote, so it's becomes 'it''s'. The
// install helpers build their statements with it, which lets procedure bodies that hold quoted
// literals of their own pass through intact.
std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// "{error}" in a log text stands for the wrapper's last error.
std::string expand(const std::string& line, const std::string& error)
{
    // Replaces only the first "{error}"; 7 is the marker's length. Every expected line in these
    // tests holds the marker exactly once.
    std::string out = line;
    const size_t at = out.find("{error}");
    if (at != std::string::npos)
        out.replace(at, 7, error);
    return out;
}

// The caller's tag that row-by-row failures are logged under; expectOneLine checks that each
// logged record carries it.
const char* const kTag = "KMManageDBForJM::moveBkpTaskOptionsToJobOptions";
// 2^40 is 1099511627776, which is beyond 32 bits, so a job id cut down in binding or fetching
// would show in the fetched o_optionId.
const long long kJobId = 1LL << 40;

// Bodies of TM_GetAllJobOptions (input @jobId).
const char* const kTwoOptions =
    "SELECT 1 AS o_type, @jobId AS o_optionId, 'first' AS o_value UNION ALL SELECT 2, @jobId + 1, 'it''s'";
// The second row takes abs of the smallest 64-bit integer, whose positive value does not fit, so
// the first row fetches and the second one fails.
const char* const kSecondRowFails =
    "SELECT 1 AS o_type, @jobId AS o_optionId, 'first' AS o_value UNION ALL SELECT 2, abs(-9223372036854775807 - 1), 'x'";
// The statement after the rows runs when they end or the cursor closes.
const char* const kRestFails = "SELECT 1 AS o_type, @jobId AS o_optionId, 'first' AS o_value; SELECT * FROM KMNoSuchTable";

// Bodies of JMGetJobDetails (input @x).
const char* const kXmlBody = "SELECT '<a>' UNION ALL SELECT @x UNION ALL SELECT '</a>'";
// Bound as @x, it becomes the middle row of kXmlBody, so the rows joined read <a><b x="1"/></a>.
const char* const kXmlInput = "<b x=\"1\"/>";

// The database layer's closes a wrapper makes. DBtable's close is not
// virtual, so a wrapper over Counted<F> calls this one.
int g_closes = 0;
int g_closeResult = 0; // non-zero: reported by the close after closing
template <class F>
class Counted : public F {
public:
    using F::F;
    // The real close always runs first, so a forced result never leaves the cursor open, and the
    // count rises even when the real close fails.
    int closeCursor()
    {
        ++g_closes;
        const int rc = F::closeCursor();
        return g_closeResult != 0 ? g_closeResult : rc;
    }
};
using CountedOptions = SprocWrapper<Counted<TM_GetAllJobOptions>, TM_GetAllJobOptions_t>;
using CountedDetails = SprocWrapper<Counted<JMGetJobDetails>, JMGetJobDetails_t>;

} // namespace

// Fixture for every test in this file. The parameter is DbModeTest's binding mode, and each test
// runs with both 1 and 0.
class Wrappers : public DbModeTest {
protected:
    // g_closes and g_closeResult are file-level globals that outlive a test, so each test starts
    // them from zero. A forced result left over from an earlier test would otherwise fail every
    // close.
    void SetUp() override
    {
        DbModeTest::SetUp();
        g_closes = 0;
        g_closeResult = 0;
    }
    // Installs or replaces a procedure's T-SQL body.
    void install(const std::string& name, const std::string& params, const std::string& body)
    {
        // Deleting by name first turns install into a replace, so a test can change a body between
        // cases without leaving a duplicate row.
        exec("DELETE FROM KMDBProcedure WHERE name = " + quoted(name));
        exec("INSERT INTO KMDBProcedure (name, params, body) VALUES (" + quoted(name) + ", " + quoted(params) + ", " +
             quoted(body) + ")");
    }
    void uninstall(const std::string& name) { exec("DELETE FROM KMDBProcedure WHERE name = " + quoted(name)); }
    // TM_GetAllJobOptions with that body; null: not installed.
    void optionsBody(const char* body)
    {
        if (body)
            install("TM_GetAllJobOptions", "@jobId", body);
        else
            uninstall("TM_GetAllJobOptions");
    }
    // A failed ASSERT here leaves only this helper, so the caller's later checks still run. The
    // streamed text shows which line was expected when the record count is wrong.
    static void expectOneLine(const EvLogCapture& log, const char* tag, const std::string& text)
    {
        ASSERT_EQ(1u, log.size()) << text;
        EXPECT_EQ(tag, log.records()[0].tag);
        EXPECT_EQ(EvDebug::kDefaultLevel, log.records()[0].level);
        EXPECT_EQ(text, log.records()[0].text);
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, Wrappers, ::testing::Values(1, 0), modeName);

TEST_P(Wrappers, RowByRowReadsEveryRowAndTheEndClosesQuietly)
{
    install("TM_GetAllJobOptions", "@jobId", kTwoOptions);
    // The same read runs once alone and once inside a started transaction, which is committed at
    // the end of that pass.
    for (bool inTran : {false, true}) {
        SCOPED_TRACE(inTran ? "in a transaction" : "alone");
        DBtran tran;
        if (inTran) {
            ASSERT_EQ(0, tran.startTran());
        }
        EvLogCapture log;
        TM_GetAllJobOptionsSproc w(kTag, inTran ? &tran : nullptr);
        // Binds kJobId to @jobId. The body returns it as o_optionId and adds one for the second
        // row, which gives ...776 and ...777 in the expected rows.
        w.getCursor()->setValues(kJobId);
        std::string error = "untouched";
        ASSERT_EQ(0, w.openCursor(&error));
        std::string rows;
        int rc;
        // fetchCursor returns 0 for each row and 100 at the end of data. Reaching the end also
        // closes the cursor, as the close below confirms.
        while ((rc = w.fetchCursor(true, &error)) == 0) {
            const TM_GetAllJobOptions_t& r = *w.getDataPtr();
            rows += std::to_string(r.o_type) + "|" + std::to_string(r.o_optionId) + "|" + r.o_value + ";";
        }
        EXPECT_EQ("1|1099511627776|first;2|1099511627777|it's;", rows);
        EXPECT_EQ(100, rc);
        // The end of data is no failure, yet its text is kept and handed out.
        EXPECT_EQ(DBtable::getErrorStr(100), w.getErrorString());
        EXPECT_EQ(w.getErrorString(), error);
        std::string afterEnd = "untouched";
        EXPECT_EQ(0, w.closeCursor(&afterEnd)) << "the fetch closed the cursor";
        EXPECT_EQ("untouched", afterEnd);
        // Reading to the end logs nothing, even though the text for code 100 was stored as the
        // last error.
        EXPECT_TRUE(log.empty()) << log.records()[0].text;
        if (inTran) {
            EXPECT_EQ(0, tran.commitTran(false));
        }
    }
}

TEST_P(Wrappers, ForEachRowHandsOutTheRowsAndTellsWhereItFailed)
{
    // A body of null: the procedure is not installed; a line of null: nothing logged.
    struct Case {
        int rc;
        bool openFailed;
        const char *name, *body, *rows, *line;
    };
    const Case cases[] = {
        {0, false, "every row", kTwoOptions, "1|first;2|it's;", nullptr},
        {1001, true, "procedure missing", nullptr, "",
         "Open Cursor on [TM_GetAllJobOptions] SProcedure failed. Error [{error}]"},
        {1001, false, "a row fails", kSecondRowFails, "1|first;",
         "Fetch Cursor on [TM_GetAllJobOptions] SProcedure failed. QueryParams []. Error [{error}]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        optionsBody(c.body);
        EvLogCapture log;
        TM_GetAllJobOptionsSproc w(kTag, nullptr);
        w.getCursor()->setValues(kJobId);
        std::string error, rows;
        // Starts as the opposite of the expected value, so the check after forEachRow proves that
        // the flag was written and not merely left alone.
        bool openFailed = !c.openFailed;
        // The case table shows that both failure kinds return 1001: a missing procedure fails at
        // the open and a bad row fails at a fetch. openFailed is the only thing that tells the two
        // apart.
        EXPECT_EQ(c.rc, w.forEachRow(
                            [&](const TM_GetAllJobOptions_t& r) {
                                rows += std::to_string(r.o_type) + "|" + r.o_value + ";";
                            },
                            &error, &openFailed));
        EXPECT_EQ(c.openFailed, openFailed);
        // In the failing-row case, the first row still reaches the lambda before the fetch of the
        // second row fails.
        EXPECT_EQ(c.rows, rows);
        if (c.line) {
            EXPECT_EQ(w.getErrorString(), error);
            expectOneLine(log, kTag, expand(c.line, error));
        } else {
            EXPECT_TRUE(log.empty()) << log.records()[0].text;
        }
        std::string afterwards = "untouched";
        // forEachRow leaves the wrapper closed on every path, so a later close does nothing and
        // writes no error.
        EXPECT_EQ(0, w.closeCursor(&afterwards));
        EXPECT_EQ("untouched", afterwards);
    }
}

TEST_P(Wrappers, RowByRowFailuresAreLoggedUnderTheCallersTag)
{
    struct Case {
        const char* name;
        const char* body; // null: the procedure is not installed
        bool setInputs;
        int openRc;
        std::vector<int> fetchRcs;
        bool closedByScope; // the wrapper goes out of scope still open
        int closeRc;
        const char* line;
    };
    const char* const openLine = "Open Cursor on [TM_GetAllJobOptions] SProcedure failed. Error [{error}]";
    const char* const fetchLine =
        "Fetch Cursor on [TM_GetAllJobOptions] SProcedure failed. QueryParams []. Error [{error}]";
    const char* const closeLine = "Close Cursor on [TM_GetAllJobOptions] SProcedure failed. Error [{error}]";
    // Each case names the one step that fails and the single line it logs. A missing procedure or
    // an unbound input (1004) fails the open. kRestFails yields its row and then fails on the
    // trailing statement, at the next fetch, at the explicit close, or at the destructor's close.
    const Case cases[] = {
        {"procedure missing", nullptr, true, 1001, {}, false, 0, openLine},
        {"inputs missing", kTwoOptions, false, 1004, {}, false, 0, openLine},
        {"a row fails", kSecondRowFails, true, 0, {0, 1001}, false, 0, fetchLine},
        {"the rest fails after the rows", kRestFails, true, 0, {0, 1001}, false, 0, fetchLine},
        {"the rest fails at the close", kRestFails, true, 0, {0}, false, 1001, closeLine},
        {"the rest fails when the wrapper ends open", kRestFails, true, 0, {0}, true, 1001, closeLine},
    };
    for (const Case& c : cases)
        for (bool inTran : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (inTran ? ", in a transaction" : ", alone"));
            optionsBody(c.body);
            DBtran tran;
            if (inTran) {
                ASSERT_EQ(0, tran.startTran());
            }
            EvLogCapture log;
            std::string error = "untouched", lastError;
            {
                TM_GetAllJobOptionsSproc w(kTag, inTran ? &tran : nullptr);
                if (c.setInputs)
                    w.getCursor()->setValues(kJobId);
                EXPECT_EQ(c.openRc, w.openCursor(&error));
                for (int expected : c.fetchRcs)
                    EXPECT_EQ(expected, w.fetchCursor(true, &error));
                if (c.closedByScope) {
                    // Nothing has been logged while the wrapper is still alive; the destructor's
                    // close is what logs in this case.
                    ASSERT_TRUE(log.empty());
                } else {
                    EXPECT_EQ(c.closeRc, w.closeCursor(&error));
                    // A second close returns 0 whether the first one succeeded or failed.
                    EXPECT_EQ(0, w.closeCursor(&error)) << "closed already";
                }
                lastError = w.getErrorString();
            }
            if (c.closedByScope) {
                EXPECT_EQ("untouched", error) << "the destructor's close has no errorOut";
                // With no errorOut available, the expected text is DBtable::getErrorStr of the
                // close's code, and it must match what the destructor logged.
                lastError = DBtable::getErrorStr(c.closeRc);
            } else {
                EXPECT_EQ(lastError, error);
            }
            EXPECT_FALSE(lastError.empty());
            expectOneLine(log, kTag, expand(c.line, lastError));
            if (inTran) {
                EXPECT_EQ(0, tran.rollbackTran());
            }
        }
}

TEST_P(Wrappers, ACloseReachesTheDatabaseLayerExactlyWhenTheWrapperWasOpened)
{
    install("TM_GetAllJobOptions", "@jobId", kTwoOptions);
    struct Case {
        const char* name;
        bool installed;
        std::function<void(CountedOptions&)> steps;
        int closesBefore; // before the wrapper ends
        int closesAfter;
    };
    // Binds the input and opens without checking the result; in the cases without the procedure
    // installed, this open fails.
    auto open = [](CountedOptions& w) {
        w.getCursor()->setValues(kJobId);
        w.openCursor(nullptr);
    };
    // closesBefore counts calls that reach the database layer while the wrapper lives, and
    // closesAfter adds the destructor's. A wrapper that was never opened never reaches the layer.
    // A failed open still counts as opened, so exactly one close follows, either from the first
    // explicit close or from the destructor. A read to the end closes inside the last fetch, while
    // stopping after one row leaves the close to the destructor.
    const Case cases[] = {
        {"never opened, closed twice",
         true,
         [](CountedOptions& w) {
             std::string error = "untouched";
             EXPECT_EQ(0, w.closeCursor(&error));
             EXPECT_EQ(0, w.closeCursor(&error));
             EXPECT_EQ("untouched", error);
             EXPECT_EQ("", w.getErrorString());
         },
         0, 0},
        {"a failed open, closed twice",
         false,
         [&](CountedOptions& w) {
             open(w);
             EXPECT_EQ(0, w.closeCursor(nullptr));
             EXPECT_EQ(0, w.closeCursor(nullptr));
         },
         1, 1},
        {"a failed open, then the end", false, open, 0, 1},
        {"read to the end, then closed",
         true,
         [&](CountedOptions& w) {
             open(w);
             while (w.fetchCursor(true, nullptr) == 0) {
             }
             EXPECT_EQ(1, g_closes) << "the last fetch closed";
             EXPECT_EQ(0, w.closeCursor(nullptr));
         },
         1, 1},
        {"open at the end",
         true,
         [&](CountedOptions& w) {
             open(w);
             EXPECT_EQ(0, w.fetchCursor(true, nullptr));
         },
         0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.installed)
            install("TM_GetAllJobOptions", "@jobId", kTwoOptions);
        else
            uninstall("TM_GetAllJobOptions");
        g_closes = 0;
        EvLogCapture log; // the failed opens' lines are checked elsewhere
        {
            // The tag differs from kTag because nothing in this test checks the log.
            CountedOptions w("isDRIncrPossible", nullptr);
            c.steps(w);
            EXPECT_EQ(c.closesBefore, g_closes);
        }
        EXPECT_EQ(c.closesAfter, g_closes);
    }
}

TEST_P(Wrappers, WholeXmlComesBackWithItsPrologOrNotAtAll)
{
    struct Case {
        const char* name;
        const char* body; // null: the procedure is not installed
        bool setInputs;
        bool useXml11;
        bool addProlog;
        bool withErrorOut;
        int closeResult; // forced result of the database layer's close; 0: its own
        int rc;
        const char* xml; // null: xmlOut left as it was
    };
    // Cases with rows prepend the prolog only when addProlog is set, and useXml11 picks its
    // version. No rows, an empty text or a NULL text returns 0 and leaves xml as it was. Every
    // failure returns -1 and writes errorOut only if one was passed.
    const Case cases[] = {
        {"the 1.0 prolog", kXmlBody, true, false, true, true, 0, 0,
         "<?xml version='1.0' encoding='utf-8' ?><a><b x=\"1\"/></a>"},
        {"the 1.1 prolog", kXmlBody, true, true, true, true, 0, 0,
         "<?xml version='1.1' encoding='utf-8' ?><a><b x=\"1\"/></a>"},
        {"no prolog", kXmlBody, true, false, false, true, 0, 0, "<a><b x=\"1\"/></a>"},
        {"no prolog for 1.1 either", kXmlBody, true, true, false, true, 0, 0, "<a><b x=\"1\"/></a>"},
        {"no rows", "SELECT @x WHERE 1 = 0", true, false, true, true, 0, 0, nullptr},
        {"an empty text", "SELECT ''", true, false, true, true, 0, 0, nullptr},
        {"a NULL text", "SELECT NULL", true, false, true, true, 0, 0, nullptr},
        {"procedure missing", nullptr, true, false, true, true, 0, -1, nullptr},
        {"procedure missing, no errorOut", nullptr, true, false, true, false, 0, -1, nullptr},
        {"inputs missing", kXmlBody, false, false, true, true, 0, -1, nullptr},
        {"a row fails", "SELECT '<a>' UNION ALL SELECT abs(-9223372036854775807 - 1)", true, false, true, false, 0,
         -1, nullptr},
        {"the close fails", kXmlBody, true, false, true, true, DB_STORAGE, -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.body)
            install("JMGetJobDetails", "@x", c.body);
        else
            uninstall("JMGetJobDetails");
        g_closes = 0;
        g_closeResult = c.closeResult;
        EvLogCapture log;
        {
            CountedDetails w("GetJobInfo", nullptr);
            if (c.setInputs)
                w.getCursor()->setValues(kXmlInput);
            std::string xml = "as it was", error = "untouched";
            EXPECT_EQ(c.rc, w.getXMLFromCursor(xml, c.withErrorOut ? &error : nullptr, c.useXml11, c.addProlog));
            EXPECT_EQ(c.xml ? c.xml : "as it was", xml);
            if (c.rc == 0) {
                EXPECT_EQ("", w.getErrorString());
                EXPECT_EQ("untouched", error);
            } else {
                EXPECT_FALSE(w.getErrorString().empty());
                // A forced close result replaces the error text, even though every row was read.
                if (c.closeResult != 0) {
                    EXPECT_EQ(DBtable::getErrorStr(c.closeResult), w.getErrorString());
                }
                EXPECT_EQ(c.withErrorOut ? w.getErrorString() : "untouched", error);
            }
            // Exactly one close per call on success and failure alike, which leaves the wrapper
            // closed before it ends.
            EXPECT_EQ(1, g_closes) << "one close on every path";
            // Cleared before the wrapper ends, so only the close under test sees the forced
            // result.
            g_closeResult = 0;
        }
        EXPECT_EQ(1, g_closes) << "the wrapper was left closed";
        // Unlike row-by-row reading, getXMLFromCursor logs nothing on any of these paths, failures
        // included.
        EXPECT_TRUE(log.empty()) << log.records()[0].text;
    }
}

namespace {

// The table type that a wrapper's getCursor points to. The helpers below use its static sample
// binder and its input kinds.
template <class W>
using TableOf = std::remove_pointer_t<decltype(std::declval<W&>().getCursor())>;

// Runs an XML wrapper with sample inputs: its text, or its result and error.
template <class W>
std::string runWhole()
{
    W w("Database  ", nullptr);
    TableOf<W>::kmdbBindSample(w.getCursor());
    std::string xml, error;
    // Uses the 1.0 prolog, which matches the expected text in the test that runs these instances.
    const int rc = w.getXMLFromCursor(xml, &error, false, true);
    return rc == 0 ? xml : std::to_string(rc) + ": " + error;
}

struct XmlInstance {
    const char* object;
    // Taken from strlen of kmdbInputKinds, which counts one character per input.
    size_t inputs;
    std::string (*run)();
};
template <class W>
XmlInstance xmlInstance(const char* object)
{
    return {object, std::strlen(TableOf<W>::kmdbInputKinds), &runWhole<W>};
}

} // namespace

TEST_P(Wrappers, EveryXmlInstanceRunsItsOwnProcedure)
{
    const XmlInstance instances[] = {
        xmlInstance<JMGetJobDetailsSproc>("JMGetJobDetails"),
        xmlInstance<JMGetReservedMAForJobSproc>("JMGetReservedMAForJob"),
        xmlInstance<JMGetMAWithIndexCacheSproc>("JMGetMAWithIndexCache"),
        xmlInstance<ArchGetValidAfilesForBkpJobSproc>("archGetValidAfilesForBkpJob"),
        xmlInstance<AppGetIdxDbInfoForBSetReqSproc>("AppGetIdxDbInfoForBSetReq"),
        xmlInstance<JMPopulatePickedJobsInfoSproc>("JMPopulatePickedJobsInfo"),
        xmlInstance<AppGetVSMemberServersSproc>("AppGetVSMemberServers"),
        xmlInstance<AppGetExchangeMemberClientsSproc>("AppGetExchangeMemberClients"),
        xmlInstance<AppGetBackupConfigNodesSproc>("AppGetBackupConfigNodes"),
        xmlInstance<JMIsDRIncrPossibleSproc>("JMIsDRIncrPossible"),
        xmlInstance<GetClientsForPackageSproc>("GetClientsForPackage"),
    };
    // Each body answers with its own name, so a wrapper over the wrong object shows.
    for (const XmlInstance& i : instances) {
        // Declares as many parameters as the wrapper binds; for example, three inputs give "@p1,
        // @p2, @p3".
        std::string params;
        for (size_t n = 1; n <= i.inputs; ++n)
            params += (n > 1 ? ", @p" : "@p") + std::to_string(n);
        install(i.object, params, std::string("SELECT '<") + i.object + "/>'");
    }
    for (const XmlInstance& i : instances)
        EXPECT_EQ(std::string("<?xml version='1.0' encoding='utf-8' ?><") + i.object + "/>", i.run()) << i.object;
}

TEST_P(Wrappers, TheTableObjectJoinsTheTransactionGivenAtConstruction)
{
    install("JMGetJobDetails", "@x", kXmlBody);
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    JMGetJobDetailsSproc w("GetJobInfo", &tran);
    w.getCursor()->setValues(kXmlInput);
    std::string xml;
    // From another thread the call returns -1 with the DB_MISUSE text, because the table object
    // joined tran, and tran belongs to the test's own thread.
    std::thread([&] {
        // The transaction belongs to this test's thread.
        EXPECT_EQ(-1, w.getXMLFromCursor(xml, nullptr, false, true));
        EXPECT_EQ(DBtable::getErrorStr(DB_MISUSE), w.getErrorString());
    }).join();
    // Back on the owning thread the same wrapper succeeds, which shows that the refused call left
    // it usable.
    EXPECT_EQ(0, w.getXMLFromCursor(xml, nullptr, false, true));
    EXPECT_EQ("<?xml version='1.0' encoding='utf-8' ?><a><b x=\"1\"/></a>", xml);
    EXPECT_EQ(0, tran.commitTran(false));
}
