// Walks every declared family: its values agree with its columns, its schema
// statics with its declaration, and every table stores and returns a full row
// in both binding modes.
#include "support/DbFixture.h"
#include "Db/KMDBFamily.h"
#include "platform/db/TSqlAdapter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <strings.h>
#include <map>
#include <memory>

namespace {

// Column group letter followed by its size when positive, e.g. group 's' with size 32 gives "s32";
// these pieces joined by '|' must equal the family's structDef.
std::string groupText(const KMDBColumnDesc& c)
{
    std::string g(1, c.group);
    if (c.size > 0)
        g += std::to_string(c.size);
    return g;
}

// Drops leading spaces, so a name written after ", " in a list still compares.
std::string trimmed(const char* s)
{
    std::string t(s);
    return t.substr(t.find_first_not_of(' '));
}

bool isTable(const kmdb::FamilyInfo& f) { return f.headerType == KMDB_TABLE; }

// Fills one column with a value at the edge of its type. pass shifts which
// owned text is NULL and which is empty.
void fillColumn(char* row, const KMDBColumnDesc& c, int index, int ownedIndex, int pass)
{
    char* field = row + c.offset;
    switch (c.group) {
    // Integers cycle by column index through INT_MAX, INT_MIN and -1, e.g. index 4 gives INT_MIN;
    // 64-bit columns alternate LLONG_MAX and LLONG_MIN.
    case 'i': *reinterpret_cast<int*>(field) = index % 3 == 0 ? INT_MAX : index % 3 == 1 ? INT_MIN : -1; break;
    case 'b':
    case 'x': *reinterpret_cast<long long*>(field) = index % 2 ? LLONG_MIN : LLONG_MAX; break;
    case 'f': *reinterpret_cast<float*>(field) = -1.5e10f; break;
    case 't': {
        DB_DATETIME& d = *reinterpret_cast<DB_DATETIME*>(field);
        // The last second of a year with a large fraction, so every date part and the fraction
        // must survive the round trip.
        d.year = 2024, d.month = 12, d.day = 31, d.hour = 23, d.minute = 59, d.second = 59;
        d.fraction = 997000000;
        break;
    }
    default:
        // Fixed-size text is filled to size - 1 bytes plus its terminator: for size 10, "it's é "
        // is 8 bytes (é takes two) and one letter 'i' makes 9.
        if (c.size > 0) {
            // Fill to the bound: quotes and two-byte characters included.
            std::string text = "it's é ";
            while (text.size() < static_cast<size_t>(c.size - 1))
                text += static_cast<char>('a' + text.size() % 26);
            text.resize(static_cast<size_t>(c.size - 1));
            std::memcpy(field, text.c_str(), text.size() + 1);
        } else {
            // Owned text is a pointer held in the row: its old buffer is freed first, then the
            // column is left NULL, set empty or given 300 repeats of a quoted, accented word.
            char*& owned = *reinterpret_cast<char**>(field);
            delete[] owned;
            owned = nullptr;
            // Pass shifts the kind: the first owned column is NULL in pass 0 and empty in pass 1,
            // the second empty then long, so over two passes each owned column takes two of the
            // three kinds.
            const int kind = (ownedIndex + pass) % 3; // NULL, empty, long
            if (kind == 0)
                break;
            std::string text;
            if (kind == 2)
                for (int k = 0; k < 300; ++k)
                    text += "d'Arc naïve ";
            // Empty text still gets a one-byte buffer, so empty and NULL stay distinct in the row.
            owned = new char[text.size() + 1];
            std::memcpy(owned, text.c_str(), text.size() + 1);
        }
    }
}

// Empty when equal, else what differs.
std::string compareRows(const kmdb::FamilyInfo& f, const void* a, const void* b, bool ownedMustDiffer)
{
    // Returns the first differing column's name, or empty; numbers and dates compare by value and
    // fixed text by strcmp.
    const char* x = static_cast<const char*>(a);
    const char* y = static_cast<const char*>(b);
    for (int i = 0; i < f.columnCount; ++i) {
        const KMDBColumnDesc& c = f.columns[i];
        const char* p = x + c.offset;
        const char* q = y + c.offset;
        bool same = true;
        switch (c.group) {
        case 'i': same = *reinterpret_cast<const int*>(p) == *reinterpret_cast<const int*>(q); break;
        case 'b':
        case 'x': same = *reinterpret_cast<const long long*>(p) == *reinterpret_cast<const long long*>(q); break;
        case 'f': same = *reinterpret_cast<const float*>(p) == *reinterpret_cast<const float*>(q); break;
        case 't': same = *reinterpret_cast<const DB_DATETIME*>(p) == *reinterpret_cast<const DB_DATETIME*>(q); break;
        default:
            if (c.size > 0) {
                same = std::strcmp(p, q) == 0;
            } else {
                // Owned texts match when both are NULL or both hold equal text; with
                // ownedMustDiffer the same pointer in both rows is reported, since a copy must
                // hold its own buffer.
                const char* s = *reinterpret_cast<char* const*>(p);
                const char* t = *reinterpret_cast<char* const*>(q);
                same = (s == nullptr) == (t == nullptr) && (!s || std::strcmp(s, t) == 0);
                if (same && s && ownedMustDiffer && s == t)
                    return std::string(c.name) + " shares its text with the copy";
            }
        }
        if (!same)
            return std::string(c.name) + " differs";
    }
    return std::string();
}

// Frees a row through its family's deleteRow, letting a unique_ptr<void> hold a row of any family.
struct RowDeleter {
    const kmdb::FamilyInfo* f;
    void operator()(void* r) const { f->deleteRow(r); }
};
using RowPtr = std::unique_ptr<void, RowDeleter>;


// Every family declared, with its kind, and the text of every cursor, one
// file per subsystem (the folder names under jobmanager/).
struct ExpectedFamily {
    const char* name;
    int kind;
};
const ExpectedFamily kExpectedFamilies[] = {
#define KMDB_EXPECT_FAMILY(name, kind) {#name, KMDB_##kind},
#define KMDB_EXPECT_CURSOR(name, text, length)
#include "expected/shell.inc"
#include "expected/livejobs.inc"
#include "expected/history.inc"
#include "expected/historyqueries.inc"
#include "expected/configuration.inc"
#include "expected/switches.inc"
#include "expected/agents.inc"
#include "expected/dependencies.inc"
#include "expected/tasks.inc"
#include "expected/runningjobs.inc"
#include "expected/streams.inc"
#include "expected/workflows.inc"
#include "expected/storage.inc"
#include "expected/virtualization.inc"
#include "expected/updates.inc"
#undef KMDB_EXPECT_FAMILY
#undef KMDB_EXPECT_CURSOR
};

const std::map<std::string, std::pair<const char*, size_t>>& expectedCursorTexts()
{
    // The same files again with the family macro empty, so the map holds each cursor's expected
    // text and length; it is built once, on the first call.
    static const std::map<std::string, std::pair<const char*, size_t>> texts = {
#define KMDB_EXPECT_FAMILY(name, kind)
#define KMDB_EXPECT_CURSOR(name, text, length) {#name, {text, length}},
#include "expected/shell.inc"
#include "expected/livejobs.inc"
#include "expected/history.inc"
#include "expected/historyqueries.inc"
#include "expected/configuration.inc"
#include "expected/switches.inc"
#include "expected/agents.inc"
#include "expected/dependencies.inc"
#include "expected/tasks.inc"
#include "expected/runningjobs.inc"
#include "expected/streams.inc"
#include "expected/workflows.inc"
#include "expected/storage.inc"
#include "expected/virtualization.inc"
#include "expected/updates.inc"
#undef KMDB_EXPECT_FAMILY
#undef KMDB_EXPECT_CURSOR
    };
    return texts;
}

} // namespace

TEST(Families, EveryExpectedFamilyIsDeclaredWithItsKind)
{
    // Every listed family must be found with its kind, and the counts must match, so a declared
    // family missing from the lists fails.
    for (const ExpectedFamily& e : kExpectedFamilies) {
        const kmdb::FamilyInfo* f = kmdb::findFamily(e.name);
        EXPECT_NE(nullptr, f) << e.name;
        if (f) {
            EXPECT_EQ(e.kind, f->headerType) << e.name;
        }
    }
    EXPECT_EQ(std::size(kExpectedFamilies), kmdb::families().size()) << "a family is declared but not listed";
}

TEST(Families, DeclaredValuesAgreeWithColumns)
{
    for (const kmdb::FamilyInfo& f : kmdb::families()) {
        SCOPED_TRACE(f.name);
        std::string structDef, columnList;
        // structDef gets a '|' after every column, the last one included, while columnList
        // separates names with ", ".
        for (int i = 0; i < f.columnCount; ++i) {
            structDef += groupText(f.columns[i]) + "|";
            columnList += (i ? ", " : "") + std::string(f.columns[i].name);
            // Holds unless a column's offset plus its size wraps around.
            EXPECT_GE(f.columns[i].offset + (f.columns[i].size > 0 ? static_cast<size_t>(f.columns[i].size) : 1),
                      f.columns[i].offset);
        }
        EXPECT_EQ(structDef, f.structDef);
        EXPECT_EQ(columnList, f.columnList);
        // History families (database 5) sit under HistoryDB/Tbl/ whatever their kind; others go by
        // kind: procedures, cursors, views, else tables.
        EXPECT_EQ(std::string("source/include/") +
                      (f.database == 5 ? "HistoryDB/Tbl/"
                                       : f.headerType == KMDB_PROCEDURE ? "Db/Proc/"
                                                                        : f.headerType == KMDB_CURSOR ? "Db/Cursor/"
                                                                                                      : f.headerType == KMDB_VIEW ? "Db/TXView/"
                                                                                                                                  : "Db/Tbl/") +
                      f.objectName,
                  f.headerPath);
        auto names = [&](const char* col) { // column names compare without case, as in SQL
            for (int i = 0; i < f.columnCount; ++i)
                if (strcasecmp(trimmed(col).c_str(), f.columns[i].name) == 0)
                    return true;
            return false;
        };
        // Keys, the serial column and each foreign key's local columns must all name a declared
        // column; pairs with a null first entry are skipped.
        for (const char* k : f.keys) {
            EXPECT_TRUE(names(k)) << "key " << k;
        }
        if (f.serial) {
            EXPECT_TRUE(names(f.serial)) << "serial " << f.serial;
        }
        for (const KMDBForeignKey& fk : f.foreignKeys)
            for (const auto& p : fk.pairs) {
                if (p[0]) {
                    EXPECT_TRUE(names(p[0])) << "foreign key column " << p[0];
                }
            }
        if (isTable(f)) {
            EXPECT_NE(nullptr, f.revision);
        }
        // Procedures need a non-empty stamp of at most 20 characters.
        if (f.headerType == KMDB_PROCEDURE) {
            ASSERT_NE(nullptr, f.procStamp);
            EXPECT_GT(std::strlen(f.procStamp), 0u);
            EXPECT_LE(std::strlen(f.procStamp), 20u) << "the stamp buffer holds 20 characters";
        }
    }
}

TEST(Families, SchemaStaticsAndTableObjectsFollowTheDeclaration)
{
    for (const kmdb::FamilyInfo& f : kmdb::families()) {
        SCOPED_TRACE(f.name);
        // The schema row must repeat the family's name, kind, columns, keys and serial column; the
        // struct definition is compared after fillForTime.
        std::unique_ptr<KMDBRowBase> schema(f.createSchema());
        EXPECT_EQ(f.name, schema->getTableName()) << "the column schema keeps the family's name";
        EXPECT_EQ(f.headerType, schema->getHeaderType());
        EXPECT_EQ(KMDBRowBase::fillForTime(f.structDef), schema->getStructDef());
        ASSERT_EQ(static_cast<size_t>(f.columnCount), schema->getData().size());
        for (int i = 0; i < f.columnCount; ++i)
            EXPECT_STREQ(f.columns[i].name, schema->getColumnName_t2(i));
        // Primary keys must also come in the declared order.
        ASSERT_EQ(f.keys.size(), schema->m_primaryKeys.size());
        for (size_t k = 0; k < f.keys.size(); ++k)
            EXPECT_EQ(f.keys[k], schema->m_primaryKeys[k]);
        // The serial column's index, or -1 for a family without one.
        int serial = -1;
        for (int i = 0; f.serial && i < f.columnCount; ++i)
            if (std::strcmp(f.columns[i].name, f.serial) == 0)
                serial = i;
        EXPECT_EQ(serial, schema->getSerialColNum());
        KMDBForeignKeyMap declared; // a later group to the same table replaces an earlier one
        for (const KMDBForeignKey& fk : f.foreignKeys) {
            std::map<std::string, std::string> pairs;
            for (const auto& p : fk.pairs)
                if (p[0])
                    pairs[p[0]] = p[1];
            declared[fk.table] = pairs;
        }
        // The map the family builds from the schema must equal the one built here from its
        // declared groups.
        EXPECT_EQ(declared, f.foreignKeyMap(schema.get()));
        std::unique_ptr<DBtable> table(f.create(nullptr));
        // Procedures report kind 2, cursors 3, and tables and views 1.
        EXPECT_EQ(f.headerType == KMDB_PROCEDURE ? 2 : f.headerType == KMDB_CURSOR ? 3 : 1, table->kind());
        EXPECT_STREQ(f.objectName, table->getTableName());
    }
}

TEST(Families, CursorTemplatesKeepTheirTexts)
{
    const auto& expected = expectedCursorTexts();
    for (const kmdb::FamilyInfo& f : kmdb::families()) {
        if (f.headerType != KMDB_CURSOR)
            continue;
        SCOPED_TRACE(f.name);
        ASSERT_NE(nullptr, f.cursorTemplate);
        // Every cursor needs its expected text here, equal in content and in length.
        ASSERT_EQ(1u, expected.count(f.name)) << "a cursor without its expected text here";
        EXPECT_STREQ(expected.at(f.name).first, f.cursorTemplate);
        EXPECT_EQ(expected.at(f.name).second, std::strlen(f.cursorTemplate));
        std::unique_ptr<DBtable> c(f.create(nullptr));
        f.bindSample(c.get());
        // After sample binding no %s or %d placeholder may remain, and the reserved query size
        // must be at least twice the template's length.
        EXPECT_EQ(std::string::npos, c->queryText().find("%s")) << c->queryText();
        EXPECT_EQ(std::string::npos, c->queryText().find("%d")) << c->queryText();
        EXPECT_GE(c->reservedQuerySize(), 2 * std::strlen(f.cursorTemplate));
    }
}

class FamilyRows : public DbModeTest {};
INSTANTIATE_TEST_SUITE_P(Modes, FamilyRows, ::testing::Values(1, 0), modeName);

TEST_P(FamilyRows, EveryTableStoresAndReturnsAFullRow)
{
    exec("PRAGMA foreign_keys = OFF"); // rows here stand alone; ownership is tested on its own
    for (const kmdb::FamilyInfo& f : kmdb::families()) {
        if (!isTable(f))
            continue;
        // Each table is written and read twice, the pass shifting which owned texts are NULL,
        // empty or long.
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(std::string(f.name) + " pass " + std::to_string(pass));
            // The table is emptied so getOneRow can read back only this row.
            exec(std::string("DELETE FROM ") + f.objectName);
            std::unique_ptr<DBtable> w(f.create(nullptr));
            char* row = static_cast<char*>(w->rowData());
            int owned = 0;
            for (int i = 0; i < f.columnCount; ++i) {
                const KMDBColumnDesc& c = f.columns[i];
                if (f.serial && std::strcmp(c.name, f.serial) == 0)
                    continue; // assigned by the database
                // Only owned text columns (groups 's' and 'u' with no size) take a running owned
                // index; the others pass 0.
                fillColumn(row, c, i, c.size == 0 && (c.group == 's' || c.group == 'u') ? owned++ : 0, pass);
            }
            ASSERT_EQ(0, w->rowInsert(true)) << DBtable::getErrorStr(w->rowInsert(true));
            std::unique_ptr<DBtable> r(f.create(nullptr));
            ASSERT_EQ(0, getOneRow(r.get(), false, -1, 0));
            // The row read back must equal the written one column by column.
            EXPECT_EQ("", compareRows(f, w->rowData(), r->rowData(), false));

            // cloneRow and assignRow, where a family has them, must give equal rows holding their
            // own text buffers; self-assignment only needs the values kept.
            if (f.cloneRow) {
                RowPtr copy(f.cloneRow(r->rowData()), RowDeleter{&f});
                EXPECT_EQ("", compareRows(f, r->rowData(), copy.get(), true)) << "copy construction";
            }
            if (f.assignRow) {
                RowPtr target(f.newRow(), RowDeleter{&f});
                f.assignRow(target.get(), r->rowData());
                EXPECT_EQ("", compareRows(f, r->rowData(), target.get(), true)) << "assignment";
                f.assignRow(target.get(), target.get());
                EXPECT_EQ("", compareRows(f, r->rowData(), target.get(), false)) << "self-assignment";
            }
        }
    }
}

// Views read on a fresh database: their bodies are installed with the schema.
TEST_P(FamilyRows, EveryViewAnswersOnAFreshDatabase)
{
    for (const kmdb::FamilyInfo& f : kmdb::families()) {
        if (f.headerType != KMDB_VIEW)
            continue;
        SCOPED_TRACE(f.name);
        std::unique_ptr<DBtable> v(f.create(nullptr));
        // A view on a fresh database may answer a row or none, but never an error.
        const int rc = getOneRow(v.get(), false, -1, 0);
        EXPECT_TRUE(rc == 0 || rc == DB_NO_DATA) << DBtable::getErrorStr(rc);
    }
}

TEST_P(FamilyRows, EveryProcedureBindsItsInputs)
{
    for (const kmdb::FamilyInfo& f : kmdb::families()) {
        if (f.headerType != KMDB_PROCEDURE)
            continue;
        SCOPED_TRACE(f.name);
        std::unique_ptr<DBtable> p(f.create(nullptr));
        f.bindSample(p.get());
        const size_t inputs = std::strlen(f.inputKinds);
        // In mode 1 every input is bound as a parameter and no values text is built; in mode 0
        // none is bound and the inputs are written into the values text instead.
        if (GetParam() == 1) {
            EXPECT_EQ(inputs, p->boundInputCount());
            EXPECT_TRUE(p->valuesText().empty());
            continue;
        }
        EXPECT_EQ(0u, p->boundInputCount());
        if (inputs == 0) {
            EXPECT_TRUE(p->valuesText().empty());
            continue;
        }
        ASSERT_NE(nullptr, f.inputFormat);
        // The text list reads back as the values given, in order and kind.
        std::vector<kmdb::SqlLiteral> values;
        std::string error;
        // The text parses back to one literal per input: -7 for 'i', 1 << 40 for 'b', "it's" for
        // 't' and "naïve 'x'" for 'n', so quotes and accents survive.
        ASSERT_TRUE(kmdb::parseValueList(p->valuesText(), values, error)) << error << ": " << p->valuesText();
        ASSERT_EQ(inputs, values.size()) << p->valuesText();
        for (size_t i = 0; i < inputs; ++i) {
            switch (f.inputKinds[i]) {
            case 'i': EXPECT_EQ(-7, values[i].i) << i; break;
            case 'b': EXPECT_EQ(1LL << 40, values[i].i) << i; break;
            case 't': EXPECT_EQ("it's", values[i].text) << i; break;
            case 'n': EXPECT_EQ("naïve 'x'", values[i].text) << i; break;
            }
        }
        // The format carries an N' prefix exactly when some input is of kind 'n'.
        const bool ntext = std::string(f.inputFormat).find("N'") != std::string::npos;
        EXPECT_EQ(ntext, std::strchr(f.inputKinds, 'n') != nullptr) << f.inputFormat;
    }
}
