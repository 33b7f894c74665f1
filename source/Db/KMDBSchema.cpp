#include "Db/KMDBSchema.h"

#include "Db/KMDBFamily.h"
#include "KMDBSchemaStamp.h"
#include "platform/db/Database.h"
#include "platform/db/DBResult.h"
#include "platform/db/Connection.h"
#include "platform/db/DBtable.h"
#include "platform/db/Procedures.h"
#include "platform/db/ServiceQuery.h"
#include "platform/db/TSqlAdapter.h"
#include "platform/db/TextCollation.h"

// The units that register every family, listed by the build: a new family
// header needs no edit here.
#include "KMDBFamilyUnits.inc"
// Every native procedure body, so that the linker keeps its registration.
#include "KMDBNativeProcedures.inc"

#include <algorithm>
#include <cstring>
#include <set>

namespace kmdb {

namespace {

std::string trim(const char* s)
{
    std::string t(s ? s : "");
    const size_t a = t.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : t.substr(a);
}

// The history tables share the main file (one file commits atomically); the
// SQL still names them history.X, which the adapter resolves.
const char* schemaOf(const FamilyInfo&) { return "main"; }

std::vector<std::string> keyColumns(const FamilyInfo& f)
{
    std::vector<std::string> keys;
    for (const char* k : f.keys)
        keys.push_back(trim(k));
    return keys;
}

bool serialIsRowId(const FamilyInfo& f)
{
    if (!f.serial)
        return false;
    const std::vector<std::string> keys = keyColumns(f);
    return keys.empty() || (keys.size() == 1 && keys[0] == f.serial);
}

// The parent's key, as a set of column names.
std::set<std::string> parentKey(const FamilyInfo& parent)
{
    std::set<std::string> key;
    for (const std::string& k : keyColumns(parent))
        key.insert(k);
    if (key.empty() && parent.serial)
        key.insert(parent.serial);
    return key;
}

std::vector<std::string> splitColumns(const char* list)
{
    std::vector<std::string> cols;
    std::string col;
    for (const char* p = list; ; ++p) {
        if (*p == ',' || *p == '\0') {
            if (!col.empty())
                cols.push_back(col);
            col.clear();
            if (*p == '\0')
                break;
        } else if (*p != ' ') {
            col += *p;
        }
    }
    return cols;
}

std::string columnType(const KMDBColumnDesc& c)
{
    switch (c.group) {
    case 'i':
    case 'b':
    case 'x': return "INTEGER";
    case 'f': return "REAL";
    case 't': return "TEXT";
    default: return std::string("TEXT COLLATE ") + kTextCollation; // as SQL Server's default collation
    }
}

} // namespace

std::string schemaDdl()
{
    std::string ddl = "CREATE TABLE IF NOT EXISTS main.kmdb_identity (name TEXT PRIMARY KEY, last INTEGER NOT NULL);\n";
    for (const FamilyInfo& f : families()) {
        if (f.headerType != KMDB_TABLE)
            continue;
        const std::string schema = schemaOf(f);
        const std::vector<std::string> keys = keyColumns(f);
        const bool rowIdSerial = serialIsRowId(f);
        ddl += "CREATE TABLE IF NOT EXISTS " + schema + "." + f.objectName + " (";
        for (int i = 0; i < f.columnCount; ++i) {
            const KMDBColumnDesc& c = f.columns[i];
            ddl += i ? ", " : "";
            ddl += c.name;
            if (rowIdSerial && f.serial && std::strcmp(c.name, f.serial) == 0) {
                ddl += " INTEGER PRIMARY KEY AUTOINCREMENT";
                continue;
            }
            ddl += " " + columnType(c);
            // A serial column that is not the row id is filled by a trigger
            // after the insert, so it may be NULL for that moment.
            const bool serial = f.serial && std::strcmp(c.name, f.serial) == 0;
            if (!serial && std::find(keys.begin(), keys.end(), c.name) != keys.end())
                ddl += " NOT NULL";
        }
        if (f.extraColumns)
            ddl += std::string(", ") + f.extraColumns;
        if (!keys.empty() && !rowIdSerial) {
            ddl += ", PRIMARY KEY (";
            for (size_t k = 0; k < keys.size(); ++k)
                ddl += (k ? ", " : "") + keys[k];
            ddl += ")";
        }
        std::vector<std::string> fkIndexes; // child columns, looked up on every parent delete
        for (const KMDBForeignKey& fk : f.foreignKeys) {
            const FamilyInfo* parent = findFamily(fk.table);
            if (!parent || parent->headerType != KMDB_TABLE)
                continue; // the referenced object is not ours to check
            std::string local, remote;
            std::set<std::string> referenced;
            for (const auto& p : fk.pairs) {
                if (!p[0])
                    continue;
                local += (local.empty() ? "" : ", ") + trim(p[0]);
                remote += (remote.empty() ? "" : ", ") + trim(p[1]);
                referenced.insert(trim(p[1]));
            }
            fkIndexes.push_back(local);
            // Only ownership becomes a constraint: other references (a zorbit,
            // a parent zorbit) hold 0 for "none" in rows the system writes.
            if (!fk.cascade)
                continue;
            if (referenced != parentKey(*parent))
                continue; // SQLite enforces keys only against a parent key
            ddl += ", FOREIGN KEY (" + local + ") REFERENCES " + fk.table + " (" + remote + ") ON DELETE CASCADE";
        }
        ddl += ");\n";
        int n = 0;
        std::set<std::string> indexed; // column lists already served by an index
        auto norm = [](std::string c) {
            std::string out;
            for (char ch : c)
                if (ch != ' ')
                    out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            return out;
        };
        for (size_t k = 1; k <= keys.size(); ++k) {
            std::string prefix;
            for (size_t j = 0; j < k; ++j)
                prefix += (j ? "," : "") + keys[j];
            indexed.insert(norm(prefix));
        }
        auto index = [&](const std::string& cols) {
            if (!indexed.insert(norm(cols)).second)
                return;
            ddl += "CREATE INDEX IF NOT EXISTS " + schema + ".ix_" + f.objectName + "_" + std::to_string(++n) + " ON " +
                   f.objectName + " (" + cols + ");\n";
        };
        // Declared indexes first: a foreign key they already lead with needs none.
        for (const char* cols : f.indexes) {
            index(cols);
            std::string prefix;
            for (const std::string& col : splitColumns(cols))
                indexed.insert(norm(prefix += (prefix.empty() ? "" : ",") + col));
        }
        for (const std::string& cols : fkIndexes)
            index(cols);
        if (f.serial && !rowIdSerial) {
            // Identity on a column that is not the row id: a counter that only
            // grows, as SQL Server's identity does, so that a deleted row's id
            // is never handed out again (stored id lists may still name it).
            // An explicit value moves the counter past it.
            const std::string n = f.objectName, c = f.serial;
            ddl += "INSERT OR IGNORE INTO main.kmdb_identity (name, last) SELECT '" + n + "', IFNULL(MAX(" + c +
                   "), 0) FROM " + n + ";\n";
            ddl += "DROP TRIGGER IF EXISTS " + schema + ".kmdb_serial_" + n + ";\n";
            ddl += "CREATE TRIGGER IF NOT EXISTS " + schema + ".kmdb_identity_" + n + " AFTER INSERT ON " + n +
                   " BEGIN UPDATE kmdb_identity SET last = CASE WHEN NEW." + c + " IS NULL THEN last + 1 ELSE MAX(last, NEW." +
                   c + ") END WHERE name = '" + n + "'; UPDATE " + n + " SET " + c +
                   " = (SELECT last FROM kmdb_identity WHERE name = '" + n + "') WHERE rowid = NEW.rowid AND NEW." + c +
                   " IS NULL; END;\n";
        }
    }
    return ddl;
}

namespace {

struct ProcedureFile {
    const char* name;
    const char* text;
};
const ProcedureFile kProcedureFiles[] = {
#include "KMDBProcedureBodies.inc"
    {nullptr, nullptr},
};

// A header line "-- key: value" of a body file, or empty.
std::string headerValue(const std::string& text, const std::string& key)
{
    size_t at = 0;
    while (at < text.size() && text.compare(at, 2, "--") == 0) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
        const size_t colon = line.find(':');
        if (colon != std::string::npos && trim(line.substr(0, colon).c_str()) == key) {
            std::string value = trim(line.substr(colon + 1).c_str());
            value.erase(value.find_last_not_of(" \r") + 1);
            return value;
        }
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return std::string();
}

std::string quoted(const std::string& s) { return "'" + escapeSqlText(s) + "'"; }

} // namespace

// A table made before a family named extra columns gets them added.
int addExtraColumns(std::string* error)
{
    static const std::string columns = "SELECT lower(name) FROM pragma_table_info(?1)";
    for (const FamilyInfo& f : families()) {
        if (!f.extraColumns || f.headerType != KMDB_TABLE)
            continue;
        std::set<std::string> have;
        const int rc = serviceRead(f.objectName, columns, {f.objectName},
                                   [&have](const ServiceRow& row) { have.insert(row.text(0)); });
        if (rc == DB_NO_DATA)
            continue; // made below with them
        if (rc != DB_OK) {
            if (error)
                *error = DBtable::getErrorStr(rc);
            return rc;
        }
        std::string defs = f.extraColumns;
        size_t start = 0;
        while (start < defs.size()) {
            size_t comma = defs.find(',', start);
            if (comma == std::string::npos)
                comma = defs.size();
            const std::string def = trim(defs.substr(start, comma - start).c_str());
            std::string name = def.substr(0, def.find(' '));
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (!def.empty() && !have.count(name)) {
                const int added = executeNative("ALTER TABLE main." + std::string(f.objectName) + " ADD COLUMN " + def,
                                                error);
                if (added != DB_OK)
                    return added;
            }
            start = comma + 1;
        }
    }
    return DB_OK;
}

std::string procedureSql()
{
    std::string sql;
    for (const ProcedureFile* p = kProcedureFiles; p->name; ++p) {
        const std::string text = p->text;
        const std::string number = headerValue(text, "number");
        sql += "INSERT OR REPLACE INTO KMDBProcedure (name, params, body, kind, number) VALUES (" + quoted(p->name) +
               ", " + quoted(headerValue(text, "params")) + ", " + quoted(text) + ", 'tsql', " +
               (number.empty() ? "NULL" : std::to_string(std::stoll(number, nullptr, 0))) + ");\n";
    }
    for (const NativeEntry& e : nativeProcedures())
        sql += "INSERT OR REPLACE INTO KMDBProcedure (name, params, body, kind, number) VALUES (" + quoted(e.name) +
               ", " + quoted(e.params) + ", '', 'native', " + (e.number ? std::to_string(e.number) : "NULL") + ");\n";
    return sql;
}

namespace {

// The objects no family declares, one file each under source/schema/.
const char* const kInventedSchemaDdl =
#include "KMDBInventedSchema.inc"
    ;

// What installSchema makes: the families' objects and the invented ones.
std::string installedSchemaDdl() { return schemaDdl() + kInventedSchemaDdl; }

// Opening converts a file made before the text collation: the objects of
// these texts, and no host's. Set wherever the schema is linked in.
const bool kSchemaDdlSourceSet = (setSchemaDdlSource(&installedSchemaDdl), true);

// The procedure rows procedureSql writes, by name.
std::vector<std::string> procedureNames()
{
    std::vector<std::string> names;
    for (const ProcedureFile* p = kProcedureFiles; p->name; ++p)
        names.emplace_back(p->name);
    for (const NativeEntry& e : nativeProcedures())
        names.push_back(e.name);
    return names;
}

} // namespace

int installSchema(std::string* error)
{
    const std::string persistent = schemaDdl();
    const char* const invented = kInventedSchemaDdl;
    const std::string procedures = procedureSql();
    const std::string ddl = persistent + invented;
    const SchemaMade made{ddl + procedures, objectsNamed(ddl), procedureNames()};
    // A file that has this schema already needs no write, so a process that
    // starts while another writes at length is not held up here.
    int present = 0, kept = 0;
    if (readStamps(made, &present, &kept) == DB_OK && present == kept)
        return DB_OK;
    // All or nothing: a failure half-way leaves the schema as it was.
    DBtran tran;
    int rc = tran.startTran();
    if (rc == DB_OK)
        rc = addExtraColumns(error);
    if (rc == DB_OK)
        rc = executeNative(persistent, error);
    if (rc == DB_OK)
        rc = executeNative(invented, error);
    if (rc == DB_OK)
        rc = executeNative(procedures, error);
    if (rc == DB_OK && (rc = readStamps(made, &present, &kept)) != DB_OK && error)
        *error = DBtable::getErrorStr(rc);
    if (rc == DB_OK)
        rc = executeNative("PRAGMA main.user_version = " + std::to_string(present), error);
    if (rc != DB_OK) {
        // A transaction that never started has nothing to undo, and its
        // rollback would say so over the failure's own text.
        if (tran.isActive())
            tran.rollbackTran();
        return rc;
    }
    return tran.commitTran(false);
}

} // namespace kmdb
