// Typed column values, the row-schema base and the generated-family pattern.
#include "Db/Cursor/JMGetRowCount.h"
#include "Db/Proc/JMZorbitInfoForAppId.h"
#include "Db/Tbl/APP_Zorbit.h"
#include "Db/Tbl/JMJobStats.h"
#include "TestFamilies.h"

#include <gtest/gtest.h>

#include <climits>
#include <thread>

namespace {

// Counts clearMemoryOnNULL calls.
struct ProbeString : KMDB_string {
    using KMDB_string::KMDB_string;
    // Counts the calls, so a test can tell that a second null-setting with no change clears
    // nothing again.
    int clears = 0;
    // Forwards to the base after counting, so the string's own clearing still runs and the emptied
    // value can be checked.
    void clearMemoryOnNULL() override
    {
        ++clears;
        KMDB_string::clearMemoryOnNULL();
    }
};

} // namespace

// A value-less constructor leaves the value null and not updated; a value constructor marks it
// non-null and updated. Neither makes the text form, which only setString does, so m_textValid
// stays false in both.
TEST(TypedValues, ValueLessAndValueConstructors)
{
    KMDB_int none;
    EXPECT_TRUE(none.m_isNull);
    EXPECT_EQ(0, none.m_updated);
    EXPECT_FALSE(none.m_textValid);

    KMDB_string abc("abc");
    EXPECT_FALSE(abc.m_isNull);
    EXPECT_EQ(1, abc.m_updated);
    EXPECT_FALSE(abc.m_textValid);
    EXPECT_EQ("abc", abc.m_value);

    KMDB_int64 big(1LL << 40);
    EXPECT_FALSE(big.m_isNull);
    EXPECT_EQ(1LL << 40, big.m_value);

    KMDB_datetime dt;
    EXPECT_TRUE(dt.m_isNull);
    EXPECT_EQ(0, dt.m_value.year);
    EXPECT_EQ(0u, dt.m_value.fraction);
}

// setInternalNull acts only on a change of state. Going to null clears the memory once and drops
// the text form. Going back to non-null keeps the value, here 42, but still drops the text form.
TEST(TypedValues, NullTransitionsClearTextOnlyWhenChanging)
{
    ProbeString s("abc");
    s.m_textValid = true;
    s.setInternalNull(true);
    EXPECT_TRUE(s.m_isNull);
    EXPECT_EQ("", s.m_value);
    EXPECT_FALSE(s.m_textValid);
    EXPECT_EQ(1, s.clears);
    s.setInternalNull(true); // no change, no second clear
    EXPECT_EQ(1, s.clears);

    // n starts null, so the setInternalNull(false) below is a change.
    KMDB_int n;
    n.m_value = 42;
    n.m_textValid = true;
    n.setInternalNull(false);
    EXPECT_FALSE(n.m_isNull);
    EXPECT_FALSE(n.m_textValid);
    EXPECT_EQ(42, n.m_value);
}

// The second argument is a byte offset and the third a length. Four bytes written at offset 4 of a
// zero 8-byte value give 0x0102030400000000 on a little-endian host. The return of 1 reports the
// write.
TEST(TypedValues, SetDataReplacesOnlyTheNamedBytes)
{
    KMDB_int64 v(0);
    v.setInternalNull(true);
    v.m_textValid = true;
    const int32_t high = 0x01020304;
    EXPECT_EQ(1, v.setData(reinterpret_cast<const char*>(&high), 4, 4, false));
    EXPECT_EQ(0x0102030400000000LL, v.m_value);
    EXPECT_TRUE(v.m_isNull); // setData never touches the null flag
    EXPECT_FALSE(v.m_textValid);
}

// Each refused write returns 0: offset 8 with a length of INT_MAX, a negative offset, or a length
// one past the struct. Only an in-range write returns 1. Its two bytes {1, 0} land on the first
// field, so year becomes 1.
TEST(TypedValues, DatetimeSetDataStaysInsideTheValue)
{
    KMDB_datetime d;
    const char bytes[16] = {1};
    EXPECT_EQ(0, d.setData(bytes, 8, INT_MAX, false));
    EXPECT_EQ(0, d.setData(bytes, -1, 2, false));
    EXPECT_EQ(0, d.setData(bytes, 0, static_cast<int>(sizeof(KMTIMESTAMP_STRUCT)) + 1, false));
    EXPECT_EQ(1, d.setData(bytes, 0, 2, false));
    EXPECT_EQ(1, d.m_value.year);
}

// Numbers go through their type's format: a float's 1.5 shows as "1.5" and 1e38 as "1e+38". A
// string's text is its value, whatever its length.
TEST(TypedValues, SetStringFormatsAndCutsAt99)
{
    KMDB_int i(-17);
    i.setString();
    EXPECT_EQ("-17", i.getStr());
    KMDB_int64 b(9000000000LL);
    b.setString();
    EXPECT_EQ("9000000000", b.getStr());
    KMDB_float f;
    f.m_value = 1.5f;
    f.setString();
    EXPECT_EQ("1.5", f.getStr());
    f.m_value = 1e38f;
    f.setString();
    EXPECT_EQ("1e+38", f.getStr());

    using LongFormat = KMDBPrimitiveType<long long, KMDB___int64_format, 4>;
    // The template's arguments are the value type, the format and the type code. Type code 4
    // matches KMDB_int64's code in TypeCodes below.
    static_assert(std::is_same_v<LongFormat, KMDB_int64>);
    KMDB_string text(std::string(150, 'x'));
    text.setString();
    EXPECT_EQ(150u, text.getStr().size()); // texts are not cut
}

#pragma GCC diagnostic ignored "-Wformat-truncation"

extern const char kLongFormat[];
// The format pads 7 to 120 digits. The primitive text keeps only the first 99 characters, all
// zeros, so the 7 itself is cut off.
const char kLongFormat[] = "%0120d";
TEST(TypedValues, PrimitiveTextIsCutAt99Characters)
{
    KMDBPrimitiveType<int, kLongFormat, 1> v(7);
    v.setString();
    EXPECT_EQ(std::string(99, '0'), v.getStr());
}

// These codes are also the ones ColumnValuesMatchGroups expects for a family's columns.
TEST(TypedValues, TypeCodes)
{
    const std::pair<std::unique_ptr<KMDBDataTypeBase>, int> cases[] = {
        {std::make_unique<KMDB_int>(), 1},      {std::make_unique<KMDB_float>(), 2},
        {std::make_unique<KMDB_int64>(), 4},    {std::make_unique<KMDB_datetime>(), 5},
        {std::make_unique<KMDB_string>(), 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, c.first->getDataType());
}

// clear zeroes every numeric field and empties both text buffers.
TEST(TypedValues, DatetimeMemberClears)
{
    DB_DATETIME d;
    d.year = 2024;
    d.fraction = 5;
    std::strcpy(d.textForm, "x");
    std::strcpy(d.shortText, "y");
    d.clear();
    EXPECT_EQ(0, d.year + d.month + d.day + d.hour + d.minute + d.second);
    EXPECT_EQ(0u, d.fraction);
    EXPECT_STREQ("", d.textForm);
    EXPECT_STREQ("", d.shortText);
}

// The parts are joined as "AND " plus each part's leading blank. This gives no space before AND
// and two after it. The primary data follows the key columns' order, and a cursor family has
// neither a primary where nor primary data.
TEST(RowSchema, PrimaryWhereAndDataKeepLeadingBlanks)
{
    JMJobStats_t2 schema;
    EXPECT_EQ("jobId = ?AND  zorbitId = ?", schema.getPrimaryWhere());
    const auto data = schema.getPrimaryData();
    ASSERT_EQ(2u, data.size());
    EXPECT_EQ(schema.m_columnMap["jobId"], data[0]);
    EXPECT_EQ(schema.m_columnMap["zorbitId"], data[1]);

    APP_Zorbit_t2 zorbit;
    EXPECT_EQ("id = ?", zorbit.getPrimaryWhere());
    JMGetRowCount_t2 count;
    EXPECT_EQ("", count.getPrimaryWhere());
    EXPECT_TRUE(count.getPrimaryData().empty());
}

// -1 means the family has no serial column. KMTestItem's serial column, number 6, is an int (type
// 1) in ColumnValuesMatchGroups.
TEST(RowSchema, SerialColumnNumber)
{
    EXPECT_EQ(-1, JMJobStats_t2().getSerialColNum());
    EXPECT_EQ(0, APP_Zorbit_t2().getSerialColNum());
    EXPECT_EQ(6, KMTestItem_t2().getSerialColNum());
}

TEST(RowSchema, StaticsDescribeTheFamily)
{
    // Each "x" field becomes "b"; every other field stays as written.
    EXPECT_EQ("i|i|i|i|s513|i|b|s513|s2049|s513|s2049|s51|b|i|s51|s513|s81|i|",
              KMDBRowBase::fillForTime("i|i|i|i|s513|i|x|s513|s2049|s513|s2049|s51|x|i|s51|s513|s81|i|"));
    APP_Zorbit_t2 z;
    EXPECT_TRUE(z.m_generated);
    EXPECT_EQ("APP_Zorbit", z.getTableName());
    EXPECT_EQ(1, z.getHeaderType());
    EXPECT_EQ(KMDBRowBase::fillForTime(APP_Zorbit_def::structDef), z.getStructDef());
    // getColumnName_t2 gives a C string and getColumnName a std::string; 17 is the last of the 18
    // columns.
    EXPECT_STREQ("aliasName", z.getColumnName_t2(4));
    EXPECT_EQ("type", z.getColumnName(17));
    EXPECT_EQ(18u, z.getData().size());
    // The map is keyed by the referenced table, then by this family's column, giving the
    // referenced column. Here APP_Zorbit refers to itself through parentId.
    const KMDBForeignKeyMap fk = z.getForeignKeyMap();
    ASSERT_EQ(1u, fk.size());
    EXPECT_EQ("id", fk.at("APP_Zorbit").at("parentId"));

    KMTestLink_t2 link; // the later group to one table replaces the earlier
    const KMDBForeignKeyMap links = link.getForeignKeyMap();
    ASSERT_EQ(1u, links.size());
    EXPECT_EQ(1u, links.at("JMJobStats").count("childJobId"));
    EXPECT_EQ(0u, links.at("JMJobStats").count("parentJobId"));

    // Header types are 1 for a table, 2 for a procedure, 3 for a cursor and 4 for a view.
    EXPECT_EQ(4, KMTestItemView_t2().getHeaderType());
    EXPECT_EQ(2, JMZorbitInfoForAppId_t2().getHeaderType());
    EXPECT_EQ(3, JMGetRowCount_t2().getHeaderType());
    // An unknown name gives 0.
    EXPECT_EQ(0, z.searchForeignKey("x"));
}

// All ten columns start null. The column map hands back the same objects as m_columns, name by
// name.
TEST(RowSchema, ColumnValuesMatchGroups)
{
    KMTestItem_t2 s;
    const int expected[] = {1, 6, 6, 4, 2, 5, 1, 4, 6, 6};
    ASSERT_EQ(10u, s.m_columns.size());
    for (size_t i = 0; i < s.m_columns.size(); ++i) {
        EXPECT_EQ(expected[i], s.m_columns[i]->getDataType()) << i;
        EXPECT_TRUE(s.m_columns[i]->m_isNull);
        EXPECT_EQ(s.m_columns[i], s.m_columnMap[s.getColumnName_t2(static_cast<int>(i))]);
    }
}

TEST(RowSchema, FirstConstructionRacesSetUpOnce)
{
    // Many threads build the first schema of a class together: the statics
    // come out complete and the set-up lock is free afterwards.
    std::vector<std::thread> threads;
    std::atomic<int> bad{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            JMZorbitInfoForAppId_t2 s;
            if (s.getTableName() != "JMZorbitInfoForAppId" || s.getStructDef() != "i|i|" ||
                std::string(s.getColumnName_t2(1)) != "zorbitType")
                ++bad;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(0, bad.load());
    // After eight concurrent first constructions, the static column list still holds just the
    // family's two columns.
    EXPECT_EQ(2u, JMZorbitInfoForAppId_t2::m_staticColumnVec.size());
    EXPECT_EQ(1, KMDBRowBase::s_semColumnVec->available());
}

// By default a fixed text is empty, an owned text pointer is null and a datetime is zeroed.
TEST(RowStruct, DefaultsAndDeepCopies)
{
    KMTestItem_t a;
    EXPECT_EQ(0, a.itemKey);
    EXPECT_STREQ("", a.name);
    EXPECT_EQ(nullptr, a.note);
    EXPECT_EQ(0, a.stamp.year);

    a.itemKey = 4;
    // name is a fixed buffer; note is an owned text allocated with new[], which copies duplicate.
    std::strcpy(a.name, "12345678");
    a.note = new char[4];
    std::strcpy(a.note, "abc");
    KMTestItem_t b(a);
    EXPECT_STREQ("abc", b.note);
    EXPECT_NE(a.note, b.note); // owns its own copy
    KMTestItem_t c;
    c = a;
    EXPECT_NE(a.note, c.note);
    c = c; // self-assignment keeps the texts
    EXPECT_STREQ("abc", c.note);
    EXPECT_STREQ("12345678", c.name);
    // Changing the source after copying leaves the copy's text as it was.
    a.note[0] = 'X';
    EXPECT_STREQ("abc", b.note);

    KMTestItem_t empty;
    c = empty; // a null owned text copies as null
    EXPECT_EQ(nullptr, c.note);
    static_assert(!std::is_copy_constructible_v<JMJobStats_t>, "JMJobStats_t offers assignment only");
    static_assert(std::is_copy_assignable_v<JMJobStats_t>);
    static_assert(!std::is_copy_assignable_v<KMTestEcho_t>);
}

// The message is the kind word plus the family name. The serial field points into the object's own
// row data. kind() is 1, 2 and 3 for table, procedure and cursor; a view counts as a table even
// though its header type is 4.
TEST(TableObject, MembersSetByTheConstructor)
{
    APP_Zorbit z(nullptr);
    EXPECT_STREQ("Table APP_Zorbit", z.getMessage());
    EXPECT_STREQ("1.20.278.3", z.getRevision());
    EXPECT_STREQ("id", z.getSerialName());
    EXPECT_EQ(&z.getDataPtr()->id, z.getSerialField());
    EXPECT_EQ(1, z.kind());
    EXPECT_NE(nullptr, z.rowSchema());

    JMZorbitInfoForAppId p(nullptr);
    EXPECT_STREQ("Procedure JMZorbitInfoForAppId", p.getMessage());
    EXPECT_STREQ("00010002020800010000", p.getProcStamp());
    EXPECT_EQ(nullptr, p.getSerialName());
    EXPECT_EQ(2, p.kind());

    JMGetRowCount c(nullptr);
    EXPECT_STREQ("Cursor JMGetRowCount", c.getMessage());
    EXPECT_EQ(3, c.kind());

    KMTestItemView v(nullptr);
    EXPECT_EQ(1, v.kind());
    EXPECT_STREQ("Table KMTestItemView", v.getMessage());
}

TEST(TableObject, TextListModeBuildsNoSchema)
{
    // Setting b_newDBBase to 0 selects text-list mode: no row schema, and setValues writes its
    // values as text with nothing bound. One int reserves 14 characters. The flag is global, so it
    // is set back to 1 before the test ends.
    DBtable::b_newDBBase = 0;
    {
        JMJobStats t(nullptr);
        EXPECT_EQ(nullptr, t.rowSchema());
        JMZorbitInfoForAppId p(nullptr);
        p.setValues(77);
        EXPECT_EQ(14u, p.reservedValuesSize());
        EXPECT_EQ("77", p.valuesText());
        EXPECT_EQ(0u, p.boundInputCount());
    }
    DBtable::b_newDBBase = 1;
    // With the flag at 1, the same call binds one input and leaves the values text empty.
    JMZorbitInfoForAppId p(nullptr);
    p.setValues(77);
    ASSERT_EQ(1u, p.boundInputCount());
    EXPECT_TRUE(p.valuesText().empty());
}

TEST(TableObject, ProcedureTextListEscapesQuotes)
{
    DBtable::b_newDBBase = 0;
    KMTestEcho e(nullptr);
    e.setValues(-3, 1LL << 40, "it's", "d'Arc");
    // Single quotes are doubled inside each text, and the second text gets an N prefix.
    EXPECT_EQ("-3,1099511627776,'it''s',N'd''Arc'", e.valuesText());
    // 14 + 26 + (4+4) + (5+5) + 3 commas
    EXPECT_EQ(61u, e.reservedValuesSize());
    // Restores the global flag for the tests that follow.
    DBtable::b_newDBBase = 1;
}

TEST(TableObject, CursorReservesAndFormats)
{
    JMGetRowCount c(nullptr);
    c.setValues("JMJobInfo", "zorbitId = 2 AND opType <> 0");
    // The reserve is twice the template's length plus the arguments' lengths: 2 × (67 + 9 + 28) =
    // 208. The second call below gives 2 × (67 + 10 + 20) = 194.
    EXPECT_EQ(208u, c.reservedQuerySize());
    EXPECT_EQ("SET NOCOUNT ON \n\tSELECT COUNT(*) FROM JMJobInfo WHERE zorbitId = 2 AND opType <> 0 \n\tSET NOCOUNT OFF",
              c.queryText());
    EXPECT_EQ(67u, std::strlen(JMGetRowCount_def::cursorTemplate));
    c.setValues("0123456789", "01234567890123456789");
    EXPECT_EQ(194u, c.reservedQuerySize());
}

TEST(TableObject, PrimaryWhereReservesTemplatePlusTwelvePerInt)
{
    JMJobStats t(nullptr);
    t.getDataPtr()->jobId = -5;
    t.getDataPtr()->zorbitId = 2;
    t.setPrimaryWhere();
    EXPECT_STREQ("jobId=-5 AND zorbitId=2", t.getWhereClause());
    // Twelve characters are reserved per %d, enough for an int's widest text, "-2147483648" (11
    // characters). Here that is 24 + 2 × 12 = 48.
    EXPECT_EQ(std::strlen("jobId=%d AND zorbitId=%d") + 24, t.reservedWhereSize());
    KMTestItem i(nullptr);
    i.setPrimaryWhere();
    EXPECT_EQ(std::strlen("itemKey=%d") + 12, i.reservedWhereSize());
}

// A family with no columns still builds, with an empty struct definition and an empty schema.
TEST(TableObject, FamilyWithoutColumns)
{
    KMTestXml x(nullptr);
    EXPECT_STREQ("", KMTestXml_def::structDef);
    EXPECT_EQ(0, KMTestXml_def::columnCount);
    KMTestXml_t2 schema;
    EXPECT_TRUE(schema.m_columns.empty());
    EXPECT_EQ("", schema.getStructDef());
}
