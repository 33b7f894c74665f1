/*
 * Expands one column list per family into a row struct, a column schema class, a table object and
 * a registration record, by applying the list's X-macro with a different per-column macro each
 * time: members, init, release, copy, count, ownership and column descriptors. KMDBSchema keeps
 * family-wide statics that the first instance fills under a lock, while each instance gets its own
 * column values and keys. KMDBTable embeds the row struct, hands its layout and indicator array to
 * DBtable, takes a schema from the shelf on construction and gives it back on destruction.
 * KMDBProcedure and KMDBCursor add typed setValues over their input kinds, and familyInfo gathers
 * the def's values and captureless factories into a FamilyInfo for registerFamily.
 */
#pragma once
// The generated-family pattern. A family (table, server view, procedure or
// cursor) is declared once, in its own header, from the values of its
// database object:
//
//   #define JMExample_COLUMNS(COL) COL(jobId, i) COL(name, s, 65) COL(note, S)
//   KMDB_ROW_STRUCT(JMExample, JMExample_COLUMNS, KMDB_COPY_BOTH)
//   struct JMExample_def : KMDBFamilyDefaults {
//       KMDB_DEF_COLUMNS(JMExample);
//       static constexpr const char* name = "JMExample";
//       ...the values of the family (see KMDBFamilyDefaults)...
//   };
//   KMDB_SCHEMA_CLASS(JMExample);
//   class JMExample : public KMDBTable<JMExample_def, JMExample_t2> { public: using KMDBTable::KMDBTable; };
//   KMDB_REGISTER(JMExample);
//
// and the row struct X_t, the column schema X_t2, the table object X and the
// table's DDL all follow from it. Column groups: i int, f float, b 64-bit,
// x time as 64-bit, t datetime, (s, N) / (u, N) bounded text of N bytes,
// S / U owned unbounded text.
#include "Db/KMDBRowBase.h"
#include "Db/KMDBSchemaShelf.h"
#include "platform/db/DBtable.h"
#include "platform/strings/KmString.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

void log_error(const char* file, int line, const char* format, ...);

// Header types (schema kinds).
enum KMDBHeaderType { KMDB_TABLE = 1, KMDB_PROCEDURE = 2, KMDB_CURSOR = 3, KMDB_VIEW = 4 };

// Up to four column pairs per reference; unused pair slots have a null first element, which the
// schema constructor skips.
struct KMDBForeignKey {
    const char* table;          // referenced table
    const char* pairs[4][2];    // local column -> referenced column
    bool cascade;               // child rows go with the parent row
};

// Every value a family may give, with the value it has when the family is silent.
struct KMDBFamilyDefaults {
    static constexpr int database = 0;                   // 0 main, 5 history
    // The database object, when its name differs from the family's.
    static constexpr const char* objectName = nullptr;
    static constexpr const char* revision = nullptr;     // tables and views
    static constexpr const char* procStamp = nullptr;    // procedures: up to 20 characters
    static constexpr const char* orderBy = "";           // tables and views
    // Default arrays hold one null slot so a silent family yields no keys, indexes or foreign keys
    // once nulls are dropped.
    static constexpr const char* keys[1] = {nullptr};    // key names as spelled
    static constexpr const char* serial = nullptr;       // serial (identity) column
    // A null table marks an empty slot; both nonNull and the schema constructor skip it.
    static constexpr KMDBForeignKey foreignKeys[1] = {{nullptr, {}, false}};
    static constexpr const char* indexes[1] = {nullptr}; // further indexed column sets
    static constexpr const char* cursorTemplate = nullptr;
    static constexpr const char* inputFormat = nullptr;  // procedures: text-list format
    // Tables: columns the database object has beyond the family's own (the
    // SQL of other operations reads them), as column definitions.
    static constexpr const char* extraColumns = nullptr;
};

// The database object a family works on.
template <class Def> constexpr const char* kmdbObjectName() { return Def::objectName ? Def::objectName : Def::name; }

namespace kmdb {

// ---- row struct members ----
inline void init(int& v) { v = 0; }
inline void init(float& v) { v = 0; }
inline void init(long long& v) { v = 0; }
inline void init(DB_DATETIME& v) { v.clear(); }
// The whole array is zeroed, so bytes past the terminator are zero too.
template <size_t N> void init(char (&v)[N]) { std::memset(v, 0, N); } // zero-filled, not just emptied
inline void init(char*& v) { v = nullptr; }

template <class T> void release(T&) {}
// Nulling after delete[] makes a repeated release harmless, since delete[] on a null pointer does
// nothing.
inline void release(char*& v)
{
    delete[] v;
    v = nullptr;
}

template <class T> void copy(T& dst, const T& src) { dst = src; }
// Arrays cannot be assigned in C++, so bounded text goes through kmstrcpy with the array size N.
template <size_t N> void copy(char (&dst)[N], const char (&src)[N]) { kmstrcpy(dst, src, N); }
// Deep copy of owned text: the old buffer is freed and the source's bytes, terminator included,
// are duplicated; a null source leaves dst null.
inline void copy(char*& dst, char* const& src)
{
    // Same pointer: freeing dst first would free the source before it is read.
    if (dst == src)
        return;
    delete[] dst;
    dst = nullptr;
    if (src) {
        const size_t n = std::strlen(src);
        dst = new char[n + 1];
        std::memcpy(dst, src, n + 1);
    }
}

} // namespace kmdb

#include "Db/KMDBArguments.h"

namespace kmdb {

// Creates the value-less typed value of a column group.
KMDBDataTypeBase* newColumnValue(char group);


// Runtime description of a family, for schema installation and tooling.
struct FamilyInfo {
    const char* name;
    const char* objectName; // the database object: the family's name unless it differs
    int headerType;
    int database;
    const char* headerPath;
    const char* revision;
    const char* procStamp;
    const char* orderBy;
    const char* columnList;
    const char* structDef;
    // Ends with an entry whose name is null.
    const KMDBColumnDesc* columns;
    int columnCount;
    std::vector<const char*> keys;
    const char* serial;
    std::vector<KMDBForeignKey> foreignKeys;
    std::vector<const char*> indexes;
    const char* cursorTemplate;
    const char* inputFormat;
    const char* extraColumns;
    // sizeof the row struct, for handling rows through the void* functions below.
    size_t rowSize;
    // Captureless lambdas from familyInfo, converted to plain function pointers.
    DBtable* (*create)(DBtran*);
    KMDBRowBase* (*createSchema)();
    KMDBForeignKeyMap (*foreignKeyMap)(KMDBRowBase*);   // of a schema createSchema made
    // Rows apart from a table object; clone/assign are null when the row
    // struct offers no such copy.
    void* (*newRow)();
    void (*deleteRow)(void*);
    void* (*cloneRow)(const void*);
    void (*assignRow)(void*, const void*);
    // Procedures and cursors: their inputs (i int, b 64-bit, t text '%s',
    // n text N'%s', s bare statement text) and setValues with sample values.
    const char* inputKinds;
    // Null for tables, which have no kmdbBindSample; it must be given a table object of this
    // family, as it casts to it.
    void (*bindSample)(DBtable*);
};

bool registerFamily(const FamilyInfo& info);
const std::vector<FamilyInfo>& families();
const FamilyInfo* findFamily(const std::string& name);

// Drops empty slots from a default-style array: null pointers for pointer elements, entries with a
// null table for others. Example: keys {"jobId", nullptr} gives {"jobId"}.
template <class T, size_t N> std::vector<T> nonNull(const T (&a)[N])
{
    std::vector<T> out;
    for (const T& x : a)
        if constexpr (std::is_pointer_v<T>) {
            if (x)
                out.push_back(x);
        } else if (x.table) {
            out.push_back(x);
        }
    return out;
}

} // namespace kmdb

// ---- row struct ----
#define KMDB_MEMBER(name, g, ...) KMDB_MEMBER_##g(name, __VA_ARGS__)
// Member type by column group: i int, f float, b and x 64-bit, t DB_DATETIME, s and u fixed arrays
// of n bytes, S and U owned char* text.
#define KMDB_MEMBER_i(name, ...) int name;
#define KMDB_MEMBER_f(name, ...) float name;
#define KMDB_MEMBER_b(name, ...) long long name;
#define KMDB_MEMBER_x(name, ...) long long name;
#define KMDB_MEMBER_t(name, ...) DB_DATETIME name;
#define KMDB_MEMBER_s(name, n) char name[n];
#define KMDB_MEMBER_u(name, n) char name[n];
#define KMDB_MEMBER_S(name, ...) char* name;
#define KMDB_MEMBER_U(name, ...) char* name;

#define KMDB_INIT(name, ...) kmdb::init(name);
#define KMDB_RELEASE(name, ...) kmdb::release(name);
#define KMDB_COPY_MEMBER(name, ...) kmdb::copy(name, o.name);
// Each column adds "+1" after a leading 0, so three columns expand to 0 +1 +1 +1 = 3.
#define KMDB_COUNT(...) +1
// Each column appends "|| true" or "|| false" after a leading false; COL(jobId, i) COL(note, S)
// gives false || false || true, so the struct owns text.
#define KMDB_OWNS(name, g, ...) || KMDB_OWNS_##g
#define KMDB_OWNS_i false
#define KMDB_OWNS_f false
#define KMDB_OWNS_b false
#define KMDB_OWNS_x false
#define KMDB_OWNS_t false
#define KMDB_OWNS_s false
#define KMDB_OWNS_u false
#define KMDB_OWNS_S true
#define KMDB_OWNS_U true

#define KMDB_GROUP_i 'i'
#define KMDB_GROUP_f 'f'
#define KMDB_GROUP_b 'b'
#define KMDB_GROUP_x 'x'
#define KMDB_GROUP_t 't'
#define KMDB_GROUP_s 's'
#define KMDB_GROUP_u 'u'
// Unbounded text reports the same group code as bounded text; its size of 0 tells the two apart.
#define KMDB_GROUP_S 's'
#define KMDB_GROUP_U 'u'
#define KMDB_SIZE_i(...) 0
#define KMDB_SIZE_f(...) 0
#define KMDB_SIZE_b(...) 0
#define KMDB_SIZE_x(...) 0
#define KMDB_SIZE_t(...) 0
#define KMDB_SIZE_s(n) n
#define KMDB_SIZE_u(n) n
#define KMDB_SIZE_S(...) 0
#define KMDB_SIZE_U(...) 0
// Descriptor of name, group code, byte size and offset; offsetof uses the kmdbSelf alias that
// kmdbColumns declares.
#define KMDB_COLUMN_DESC(name, g, ...) {#name, KMDB_GROUP_##g, KMDB_SIZE_##g(__VA_ARGS__), offsetof(kmdbSelf, name)},

// Copy operations a row struct offers.
#define KMDB_COPY_MEMBERWISE(T) static_assert(!kmdbOwnsText, #T " owns texts: copy it deeply or not at all");
// The copy constructor first runs the default constructor so char* members are null before
// kmdbCopyFrom frees them; assignment skips self-copy.
#define KMDB_COPY_BOTH(T)                                                                                    \
    T(const T& o) : T() { kmdbCopyFrom(o); }                                                                 \
    T& operator=(const T& o)                                                                                 \
    {                                                                                                        \
        if (this != &o)                                                                                      \
            kmdbCopyFrom(o);                                                                                 \
        return *this;                                                                                        \
    }
// Copy construction only, with assignment deleted.
#define KMDB_COPY_CTOR(T)                                                                                    \
    T(const T& o) : T() { kmdbCopyFrom(o); }                                                                 \
    T& operator=(const T&) = delete;
// Assignment only, with copy construction deleted.
#define KMDB_COPY_ASSIGN(T)                                                                                  \
    T(const T&) = delete;                                                                                    \
    T& operator=(const T& o)                                                                                 \
    {                                                                                                        \
        if (this != &o)                                                                                      \
            kmdbCopyFrom(o);                                                                                 \
        return *this;                                                                                        \
    }
// Neither copy; familyInfo then leaves cloneRow and assignRow null.
#define KMDB_COPY_NONE(T)                                                                                    \
    T(const T&) = delete;                                                                                    \
    T& operator=(const T&) = delete;

// The descriptor array ends with a null-name entry, so readers may stop on it instead of using the
// count.
#define KMDB_ROW_STRUCT(X, COLUMNS, COPY)                                                                    \
    struct X##_t {                                                                                           \
        COLUMNS(KMDB_MEMBER)                                                                                 \
        X##_t() { COLUMNS(KMDB_INIT) }                                                                       \
        ~X##_t() { COLUMNS(KMDB_RELEASE) }                                                                   \
        static constexpr bool kmdbOwnsText = false COLUMNS(KMDB_OWNS);                                       \
        static constexpr int kmdbColumnCount = 0 COLUMNS(KMDB_COUNT);                                        \
        COPY(X##_t)                                                                                          \
        void kmdbCopyFrom([[maybe_unused]] const X##_t& o) { COLUMNS(KMDB_COPY_MEMBER) }                      \
        static const KMDBColumnDesc* kmdbColumns()                                                           \
        {                                                                                                    \
            using kmdbSelf [[maybe_unused]] = X##_t;                                                         \
            static const KMDBColumnDesc columns[] = {COLUMNS(KMDB_COLUMN_DESC){nullptr, 0, 0, 0}};           \
            return columns;                                                                                  \
        }                                                                                                    \
    }

// Inside the family's def struct: what the row struct declared.
#define KMDB_DEF_COLUMNS(X)                                                                                  \
    using Row = X##_t;                                                                                       \
    static constexpr int columnCount = X##_t::kmdbColumnCount;                                               \
    static const KMDBColumnDesc* columns() { return X##_t::kmdbColumns(); }

// ---- column schema X_t2 ----
template <class Def, class Self>
class KMDBSchema : public KMDBRowBase {
public:
    // Fills this instance's column values from the family prototype, then, once per family, the
    // shared statics, then this instance's keys and serial.
    KMDBSchema()
    {
        m_generated = true;
        const KMDBColumnDesc* cols = Def::columns();
        kmdb::fillColumnValues(*this, columnPrototype(), cols, Def::columnCount);
        // Double-checked start: acquire load, then the lock, then a recheck, so only one thread
        // fills the statics; the release store publishes them to later acquire loads.
        if (!s_isInitialized.load(std::memory_order_acquire)) {
            lock();
            // Unlocks on every exit from the block, an exception included.
            struct Unlock {
                KMDBRowBase* self;
                ~Unlock() { self->unLock(); }
            } unlock{this};
            if (!s_isInitialized.load(std::memory_order_relaxed)) {
                setTableName(Def::name); // the family's name; the table object runs the object
                m_type = Def::headerType;
                structSchema = fillForTime(Def::structDef);
                for (const KMDBForeignKey& fk : Def::foreignKeys) {
                    if (!fk.table)
                        continue;
                    std::map<std::string, std::string> pairs;
                    for (const auto& p : fk.pairs)
                        if (p[0])
                            pairs[p[0]] = p[1];
                    m_foreignKeyMap[fk.table] = pairs;
                }
                // Column names in declaration order; getSerialColNum and getColumnName_t2 index
                // this vector.
                for (int i = 0; i < Def::columnCount; ++i)
                    m_staticColumnVec.push_back(cols[i].name);
                s_isInitialized.store(true, std::memory_order_release);
            }
        }
        // Keys and serial are per instance, outside the once-only block, so every schema gets
        // them.
        for (const char* k : Def::keys)
            if (k)
                m_primaryKeys.push_back(k);
        if (Def::serial)
            m_serialColumn = Def::serial;
    }

    // The family's column map without values, built once.
    static const kmdb::ColumnMapPrototype& columnPrototype()
    {
        // Built on first call; a function-local static is initialized once even with concurrent
        // callers.
        static const kmdb::ColumnMapPrototype prototype = kmdb::columnMapPrototype(Def::columns(), Def::columnCount);
        return prototype;
    }
    // Puts this schema back in the state of a new one; false when it no
    // longer has a new one's columns, values or keys.
    bool resetAsNew()
    {
        // The key count is the length of Def::keys, null slots included.
        const kmdb::SchemaShape shape{Def::columns(), Def::columnCount, &columnPrototype(),
                                      Def::keys, sizeof Def::keys / sizeof Def::keys[0], Def::serial};
        return kmdb::resetColumnSchema(*this, shape);
    }

    // Position of the serial column among the static column names; -1 with no serial or no
    // matching name.
    int getSerialColNum() override
    {
        for (size_t i = 0; i < m_staticColumnVec.size(); ++i)
            if (!m_serialColumn.empty() && m_staticColumnVec[i] == m_serialColumn)
                return static_cast<int>(i);
        return -1;
    }
    std::string getTableName() override { return m_name; }
    // One "key = ?" placeholder per primary key, in key order.
    std::string getPrimaryWhere() override
    {
        std::string out;
        for (size_t i = 0; i < m_primaryKeys.size(); ++i) {
            out += m_primaryKeys[i] + " = ?";
            if (i + 1 < m_primaryKeys.size())
                out += "AND ";
        }
        return out;
    }
    std::vector<KMDBDataTypeBase*> getPrimaryData() override
    {
        std::vector<KMDBDataTypeBase*> out;
        for (const std::string& k : m_primaryKeys) {
            // Leading spaces are dropped before lookup; a key of only spaces becomes the empty
            // name.
            const std::string name = k.substr(k.find_first_not_of(' ') == std::string::npos ? k.size()
                                                                                             : k.find_first_not_of(' '));
            auto it = m_columnMap.find(name);
            // A key with no column gives a null entry, so positions still line up with
            // m_primaryKeys.
            out.push_back(it == m_columnMap.end() ? nullptr : it->second);
        }
        return out;
    }
    std::string getStructDef() override { return structSchema; }
    void setTableName(std::string s) override { m_name = std::move(s); }
    const char* getColumnName_t2(const int& i) const override { return m_staticColumnVec[static_cast<size_t>(i)].c_str(); }
    void pushColumnName(const char* s) override { m_staticColumnVec.push_back(s); }
    int getHeaderType() override { return m_type; }
    virtual KMDBForeignKeyMap getForeignKeyMap() { return m_foreignKeyMap; }

    // Statics are per Def/Self pair: shared by every schema instance of one family, written only
    // inside the locked block.
    static std::atomic<bool> s_isInitialized;
    static std::string m_name;
    static int m_type;
    static std::string structSchema;
    static KMDBForeignKeyMap m_foreignKeyMap;
    static std::vector<std::string> m_staticColumnVec;
};

template <class D, class S> std::atomic<bool> KMDBSchema<D, S>::s_isInitialized{false};
template <class D, class S> std::string KMDBSchema<D, S>::m_name;
template <class D, class S> int KMDBSchema<D, S>::m_type = 0;
template <class D, class S> std::string KMDBSchema<D, S>::structSchema;
template <class D, class S> KMDBForeignKeyMap KMDBSchema<D, S>::m_foreignKeyMap;
template <class D, class S> std::vector<std::string> KMDBSchema<D, S>::m_staticColumnVec;

// The class passes itself as Self, so each family's schema has its own statics.
#define KMDB_SCHEMA_CLASS(X)                                                                                 \
    class X##_t2 : public KMDBSchema<X##_def, X##_t2> {                                                      \
    }

// ---- table object X ----
template <class Def, class Schema>
class KMDBTable : public DBtable {
public:
    using Row = typename Def::Row;
    // Procedures 2, cursors 3, tables and views 1.
    static constexpr int kKind = Def::headerType == KMDB_PROCEDURE ? 2 : Def::headerType == KMDB_CURSOR ? 3 : 1;

    // DBtable gets the object name, which is objectName when set and the family name otherwise.
    explicit KMDBTable(DBtran* tran) : DBtable(kmdbObjectName<Def>(), Def::database, tran)
    {
        m_kind = kKind;
        m_columnList = Def::columnList;
        if constexpr (kKind == 1) {
            m_revision = Def::revision;
            // An empty name when the family has no serial column.
            m_serialName = Def::serial ? Def::serial : "";
            m_serialField = serialField();
            m_serialAux = 0;
        } else {
            m_serialField = nullptr;
            m_serialName = nullptr;
        }
        m_message = message();
        if constexpr (kKind == 1)
            setOrderBy(Def::orderBy ? Def::orderBy : "");
        dataBindClearFirstTime();
        // The indicator array is handed over only when the row has columns.
        if (Def::columnCount > 0)
            setExtIndicatorArray(m_indicators);
        setRowLayout(&m_row, Def::columns(), Def::columnCount);
        // Only when b_newDBBase is 1 does the table take a schema; the destructor gives
        // m_rowSchema back in every case.
        if (DBtable::b_newDBBase == 1)
            m_rowSchema = kmdb::SchemaShelf<Schema>::take();
        // The stamp fits 20 characters plus the terminator in 21 bytes.
        if constexpr (kKind == 2)
            strcpy_s(m_procStamp, 21, Def::procStamp ? Def::procStamp : "");
        // Adding the object to the transaction happens under the global critical section; an
        // exception is logged, not passed on, so construction still finishes and unlocks.
        DBtable::DBCriticalSection.Lock();
        if (m_tran != nullptr && (kKind == 2 || m_kind != 2)) {
            try {
                m_tran->addObject(this);
            } catch (...) {
                // Built once per family; the object's address goes into the %08x as an unsigned
                // value.
                static const std::string format = std::string(Def::name) + " Constructor [0x%08x], caught an exception";
                log_error(Def::headerPath, __LINE__, format.c_str(),
                          static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)));
            }
        }
        DBtable::DBCriticalSection.Unlock();
    }

    // Tables clear their bindings; every kind returns its schema to the shelf and forgets it.
    ~KMDBTable() override
    {
        if constexpr (kKind == 1)
            dataBindClear();
        kmdb::SchemaShelf<Schema>::give(m_rowSchema);
        m_rowSchema = nullptr;
    }

    // Points into this object; valid only while it lives.
    Row* getDataPtr() { return &m_row; }
    const char* getMessage() const { return m_message; }
    const char* getRevision() const { return m_revision; }
    const char* getProcStamp() const { return m_procStamp; }
    const void* getSerialField() const { return m_serialField; }
    const char* getSerialName() const { return m_serialName; }
    const char* getColumnList() const { return m_columnList; }
    const long long* getIndicators() const { return m_indicators; }

protected:
    // Key condition from the row's key members: reserves the template's
    // length plus 12 for each int, then formats it.
    template <class... A> void kmdbSetPrimaryWhere(const char* tmpl, A... keys)
    {
        // Reserves the template length plus 12 per key, enough for an int's at most 11 characters;
        // "jobId = %d" with one key reserves 10 + 12 = 22.
        whereClauseCheck(std::strlen(tmpl) + 12 * sizeof...(A));
        CallDBsprintf(m_whereText, m_whereSize, tmpl, keys...);
    }

    // Static text per family, so the returned pointer stays valid for the program's life.
    static const char* message()
    {
        static const std::string text =
            std::string(Def::headerType == KMDB_PROCEDURE ? "Procedure " : Def::headerType == KMDB_CURSOR ? "Cursor " : "Table ") +
            Def::name;
        return text.c_str();
    }
    // Address of the serial column's member inside m_row, found by name among the descriptors;
    // null without a serial or with no matching name.
    void* serialField()
    {
        // Decided at compile time, so families without a serial compile no name search.
        if constexpr (Def::serial == nullptr) {
            return nullptr;
        } else {
            const KMDBColumnDesc* cols = Def::columns();
            for (int i = 0; i < Def::columnCount; ++i)
                if (std::strcmp(cols[i].name, Def::serial) == 0)
                    return reinterpret_cast<char*>(&m_row) + cols[i].offset;
            return nullptr;
        }
    }

    const char* m_revision = nullptr;
    Row m_row;
    // At least one element, since C++ has no zero-length arrays.
    long long m_indicators[Def::columnCount > 0 ? Def::columnCount : 1] = {};
};

// Used inside a family's class to give setPrimaryWhere its template and key members.
#define KMDB_PRIMARY_WHERE(tmpl, ...)                                                                        \
    void setPrimaryWhere() { this->kmdbSetPrimaryWhere(tmpl, __VA_ARGS__); }
// Copies the whole row by assignment, so it compiles only for row structs that offer assignment.
#define KMDB_SET_VALUES_FROM_ROW                                                                             \
    void setValues(const Row* row) { m_row = *row; }

// ---- procedures ----
template <class Def, class Schema, class... In>
class KMDBProcedure : public KMDBTable<Def, Schema> {
public:
    using KMDBTable<Def, Schema>::KMDBTable;

    // With b_newDBBase set the inputs are bound as typed values and marked bound; otherwise they
    // are formatted as text through inputFormat.
    void setValues(typename In::type... args)
    {
        if (DBtable::b_newDBBase != 0) {
            setKMDBValues(kmdb::makeInput<In>(args)...);
            this->m_inputsBound = true;
            return;
        }
        // Sum of each input's reservation plus one less than the input count; this template always
        // has at least one input, so the subtraction cannot wrap. Two inputs reserving 11 and 20
        // give 32.
        const size_t size = (In::reserve(args) + ... + 0) + (sizeof...(In) - 1);
        if (size != 0) {
            this->valuesClauseCheck(size);
            this->CallDBsprintfWrapper(Def::inputFormat, kmdb::unwrap(In::pass(args))...);
        }
    }
    // Earlier bound inputs are cleared first, then each value is bound in declaration order.
    void setKMDBValues(typename In::value_type*... values)
    {
        this->ClearBoundInputs();
        (this->BindInput(values), ...);
    }

    // One kind code per input in order, null terminated, for FamilyInfo::inputKinds.
    static constexpr char kmdbInputKinds[] = {In::code..., '\0'};
    // Calls setValues with each input's sample value; t must be this procedure's table object.
    static void kmdbBindSample(DBtable* t) { static_cast<KMDBProcedure*>(t)->setValues(In::sample()...); }
};

// A procedure without inputs has no setValues.
template <class Def, class Schema>
class KMDBProcedure<Def, Schema> : public KMDBTable<Def, Schema> {
public:
    using KMDBTable<Def, Schema>::KMDBTable;

    // The empty input pack chooses this specialization, so the primary template always has inputs.
    static constexpr char kmdbInputKinds[] = "";
    static void kmdbBindSample(DBtable*) {}
};

// ---- cursors ----
template <class Def, class Schema, class... Arg>
class KMDBCursor : public KMDBTable<Def, Schema> {
public:
    using KMDBTable<Def, Schema>::KMDBTable;

    void setValues(typename Arg::type... args)
    {
        // Reserves twice the template length plus the inputs' reservations; a 40-character
        // template with one input reserving 11 gives 2 * 51 = 102.
        const size_t size = 2 * (std::strlen(Def::cursorTemplate) + (Arg::reserve(args) + ... + 0));
        this->querySizeCheck(size, false);
        // Every pasted part is checked before any text is formatted.
        this->checkPastedParts({kmdb::pastedPart<Arg>(args)...});
        this->CallDBsprintfWrapper(Def::cursorTemplate, kmdb::unwrap(Arg::pass(args))...);
    }

    static constexpr char kmdbInputKinds[] = {Arg::code..., '\0'};
    static void kmdbBindSample(DBtable* t) { static_cast<KMDBCursor*>(t)->setValues(Arg::sample()...); }
};

// ---- registration ----
namespace kmdb {
// The int overload wins when T::kmdbBindSample exists; tables have none and fall to the variadic
// overload returning false.
template <class T> constexpr auto hasSampleBinder(int) -> decltype(&T::kmdbBindSample, bool()) { return true; }
template <class T> constexpr bool hasSampleBinder(...) { return false; }

template <class Def, class Schema, class Table> FamilyInfo familyInfo()
{
    // Value-initialized, so fields that the if constexpr branches below skip stay null.
    FamilyInfo f{};
    f.name = Def::name;
    f.objectName = kmdbObjectName<Def>();
    f.headerType = Def::headerType;
    f.database = Def::database;
    f.headerPath = Def::headerPath;
    f.revision = Def::revision;
    f.procStamp = Def::procStamp;
    f.orderBy = Def::orderBy;
    f.columnList = Def::columnList;
    f.structDef = Def::structDef;
    f.columns = Def::columns();
    f.columnCount = Def::columnCount;
    // Default one-null-slot arrays become empty vectors.
    f.keys = nonNull(Def::keys);
    f.serial = Def::serial;
    f.foreignKeys = nonNull(Def::foreignKeys);
    f.indexes = nonNull(Def::indexes);
    f.cursorTemplate = Def::cursorTemplate;
    f.inputFormat = Def::inputFormat;
    f.extraColumns = Def::extraColumns;
    f.rowSize = sizeof(typename Def::Row);
    f.create = [](DBtran* tran) -> DBtable* { return new Table(tran); };
    f.createSchema = []() -> KMDBRowBase* { return new Schema; };
    f.foreignKeyMap = [](KMDBRowBase* s) { return static_cast<Schema*>(s)->getForeignKeyMap(); };
    using Row = typename Def::Row;
    f.newRow = []() -> void* { return new Row; };
    f.deleteRow = [](void* r) { delete static_cast<Row*>(r); };
    // Clone only for copy-constructible rows, assign only for assignable ones; KMDB_COPY_NONE
    // leaves both null.
    if constexpr (std::is_copy_constructible_v<Row>)
        f.cloneRow = [](const void* r) -> void* { return new Row(*static_cast<const Row*>(r)); };
    if constexpr (std::is_copy_assignable_v<Row>)
        f.assignRow = [](void* d, const void* r) { *static_cast<Row*>(d) = *static_cast<const Row*>(r); };
    // Only procedures and cursors set input kinds and a sample binder.
    if constexpr (hasSampleBinder<Table>(0)) {
        f.inputKinds = Table::kmdbInputKinds;
        f.bindSample = &Table::kmdbBindSample;
    }
    return f;
}
} // namespace kmdb

// Registers a family for schema installation where it stands.
#define KMDB_REGISTER_HERE(X)                                                                                \
    inline const bool kmdb_registered_##X = kmdb::registerFamily(kmdb::familyInfo<X##_def, X##_t2, X>())
// A family header's own registration counts only in the build's registration
// units (KMDB_REGISTERING defined before any include); anywhere else it is
// nothing, so that including a header does not build the family's whole code.
#ifdef KMDB_REGISTERING
#define KMDB_REGISTER(X) KMDB_REGISTER_HERE(X)
#else
// Expands to a declaration that needs the trailing semicolon like the real form and uses X only as
// text.
#define KMDB_REGISTER(X) static_assert(true, #X)
#endif
