// The T-SQL adapter: what SQLite is handed for each SQL Server form.
#include "platform/db/TSqlAdapter.h"
#include "platform/db/tsql/Rewrite.h"

#include <gtest/gtest.h>

using kmdb::adaptTSql;

// Each case pairs a T-SQL text with the exact SQLite text the adapter must return, compared byte
// for byte, spacing included. Spacing such as "IN(", "LIMIT(5)" and "x(a" is therefore part of
// every expected string, and a change to the output's layout breaks all of them at once. Literals
// in conditions and select items become ? placeholders. Others stay in the text, as the cases
// show: ORDER BY positions, DEFAULT values, CAST lengths and TOP counts.
TEST(TSqlAdapter, Translations)
{
    struct Case {
        // The SQL Server form handed to adaptTSql with default options.
        const char* tsql;
        // The exact text expected in AdaptedSql::sql. The values pulled out of it are checked by
        // the tests below, not here.
        const char* sqlite;
    } cases[] = {
        // table hints in every spelling
        {"SELECT a FROM T(NOLOCK) WHERE b = 1", "SELECT a FROM T WHERE b = ?"},
        {"SELECT a FROM T (NOLOCK)", "SELECT a FROM T"},
        {"SELECT a FROM T WITH(NOLOCK)", "SELECT a FROM T"},
        {"SELECT a FROM T x WITH (READUNCOMMITTED) JOIN U WITH (NOLOCK, ROWLOCK) ON x.a = U.a",
         "SELECT a FROM T x JOIN U ON x.a = U.a"},
        {"SELECT count(a) FROM T", "SELECT count(a) FROM T"},
        // functions and literals
        {"SELECT ISNULL(a, 0) FROM T", "SELECT IFNULL(a, ?) FROM T"},
        {"SELECT a FROM T WHERE b = N'x''y'", "SELECT a FROM T WHERE b = ? COLLATE TSQL_CI_AS"},
        {"SELECT DATALENGTH(a) FROM T", "SELECT DATALENGTH(a) FROM T"},
        {"SELECT CONVERT(int, a) FROM T", "SELECT CAST(a AS INTEGER) FROM T"},
        {"SELECT CONVERT(varchar(20), a, 120) FROM T", "SELECT tsql_varchar(tsql_datestyle(a, ?), 20) FROM T"},
        {"SELECT CAST(a AS varchar(5)) FROM T", "SELECT tsql_varchar(a, 5) FROM T"},
        {"SELECT CAST(a AS nvarchar) FROM T", "SELECT tsql_varchar(a, 30) FROM T"},
        {"SELECT CAST(a AS varchar(max)) FROM T", "SELECT tsql_varchar(a, -1) FROM T"},
        {"SELECT CAST(CAST(a AS bigint) AS varchar(3)) FROM T", "SELECT tsql_varchar(CAST(a AS INTEGER), 3) FROM T"},
        {"SELECT CAST(a AS float) FROM T", "SELECT CAST(a AS REAL) FROM T"},
        // TOP becomes LIMIT, in sub-selects too
        {"SELECT TOP 1 a FROM T ORDER BY a DESC", "SELECT a FROM T ORDER BY a DESC LIMIT 1"},
        {"SELECT DISTINCT TOP (5) a FROM T", "SELECT DISTINCT a FROM T LIMIT(5)"},
        {"SELECT a FROM T WHERE b = (SELECT TOP 1 c FROM U ORDER BY c) AND d = 2",
         "SELECT a FROM T WHERE b = (SELECT c FROM U ORDER BY c LIMIT 1) AND d = ?"},
        // ORDER BY positions and aliases stay literal
        {"SELECT a, 'x' AS 'k' FROM T ORDER BY 1, 2 DESC", "SELECT a, ? COLLATE TSQL_CI_AS AS 'k' FROM T ORDER BY 1, 2 DESC"},
        {"SELECT a FROM T GROUP BY a HAVING count(*) > 3 ORDER BY 1", "SELECT a FROM T GROUP BY a HAVING count(*) > ? ORDER BY 1"},
        // names and comments
        {"SELECT [my col] FROM [T] -- note\n/* x */ WHERE a <> -2",
         "SELECT \"my col\" FROM \"T\" WHERE a <> - ?"},
        {"SELECT a FROM T WHERE b = @id AND c = @Id AND d = @other", "SELECT a FROM T WHERE b = ? AND c = ?1 AND d = ?"},
        {"CREATE TABLE x (a INTEGER DEFAULT 0, b TEXT DEFAULT 'n')", "CREATE TABLE x(a INTEGER DEFAULT 0, b TEXT DEFAULT 'n')"},
        {"SELECT a FROM T WITH (NOLOCK READPAST) JOIN U WITH (INDEX(ix_u), NOLOCK) ON T.a = U.a WITH (INDEX = ix2)",
         "SELECT a FROM T JOIN U ON T.a = U.a"},
        {"SELECT CAST(a AS datetime) FROM T", "SELECT CAST(a AS TEXT) FROM T"},
        {"SELECT CAST(a AS binary(16)) FROM T", "SELECT CAST(a AS binary(16)) FROM T"},
        {"SELECT dbo.getUnixTime(a) FROM dbo.T", "SELECT getUnixTime(a) FROM T"},
        // delete through a join
        {"DELETE FROM T FROM T INNER JOIN U ON U.id = T.id WHERE U.k = 3",
         "DELETE FROM T WHERE rowid IN(SELECT T.rowid FROM T INNER JOIN U ON U.id = T.id WHERE U.k = ?)"},
        {"DELETE a FROM T AS a JOIN U ON U.id = a.id", "DELETE FROM T WHERE rowid IN(SELECT a.rowid FROM T AS a JOIN U ON U.id = a.id)"},
        {"DELETE FROM T WHERE a = 1", "DELETE FROM T WHERE a = ?"},
        // select item `alias = expr`, only at select-list level
        {"SELECT jobID = JMJobStats.jobId, name = c.name FROM JMJobStats JOIN c ON c.id = JMJobStats.jobId",
         "SELECT JMJobStats.jobId AS \"jobID\", c.name AS \"name\" FROM JMJobStats JOIN c ON c.id = JMJobStats.jobId"},
        {"SELECT TOP 5 'my name' = y, [q] = z FROM T WHERE a = b", "SELECT y AS \"my name\", z AS \"q\" FROM T WHERE a = b LIMIT 5"},
        {"SELECT n = (SELECT k = b FROM U WHERE U.a = T.a) FROM T UNION SELECT v = c FROM U",
         "SELECT(SELECT b AS \"k\" FROM U WHERE U.a = T.a) COLLATE TSQL_CI_AS AS \"n\" FROM T UNION SELECT c AS \"v\" "
         "FROM U"},
        {"SELECT x = CASE WHEN a = b THEN c END FROM T", "SELECT CASE WHEN a = b THEN c END AS \"x\" FROM T"},
        {"UPDATE T SET a = b WHERE c = d", "UPDATE T SET a = b WHERE c = d"},
        // + chooses add or join at run time; precedence kept
        {"SELECT 'ab' + 'cd', 1 + 2 FROM T", "SELECT tsql_add(? COLLATE TSQL_CI_AS, ? COLLATE TSQL_CI_AS), ? + ? FROM T"},
        {"SELECT a + b * c, -a + b, a - b + c, a + b - c + d FROM T",
         "SELECT tsql_add(a, b * c), tsql_add(- a, b), tsql_add(a - b, c), tsql_add(tsql_add(a, b) - c, d) FROM T"},
        {"SELECT a + b c, COUNT(*) + T.n FROM T WHERE x BETWEEN a + b AND (c) + d",
         "SELECT tsql_add(a, b) c, tsql_add(COUNT(*), T.n) FROM T WHERE x BETWEEN tsql_add(a, b) AND tsql_add((c), d)"},
        // UPPER, LOWER and LIKE call the layer's functions, SQLite's stay its
        // own; LIKE binds as a comparison, its operands keep their order
        {"SELECT a FROM T WHERE n LIKE '%' + @n + '%'",
         "SELECT a FROM T WHERE tsql_like(n, tsql_add(? COLLATE TSQL_CI_AS, ?3, ?2 COLLATE TSQL_CI_AS))"},
        {"SELECT UPPER(a), lower(b) AS l, upper FROM T", "SELECT tsql_UPPER(a), tsql_lower(b) AS l, upper FROM T"},
        {"SELECT a FROM T WHERE x.n NOT LIKE 'a!%%' ESCAPE '!' AND b = 1 OR NOT -c * 2 LIKE d",
         "SELECT a FROM T WHERE NOT tsql_like(x.n, ? COLLATE TSQL_CI_AS, ? COLLATE TSQL_CI_AS) AND b = ? OR NOT "
         "tsql_like(- c * ?, d)"},
        {"SELECT CASE WHEN LTRIM(a) + b LIKE 'x%' THEN 1 ELSE 0 END FROM T JOIN U ON U.n LIKE T.n GROUP BY a "
         "HAVING MAX(b) LIKE 'y'",
         "SELECT CASE WHEN tsql_like(tsql_add(LTRIM(a), b), ? COLLATE TSQL_CI_AS) THEN ? ELSE ? END FROM T JOIN U ON "
         "tsql_like(U.n, T.n) GROUP BY a HAVING tsql_like(MAX(b), ? COLLATE TSQL_CI_AS)"},
        {"SELECT a FROM T WHERE (CASE WHEN a LIKE b THEN c END) LIKE UPPER(d)",
         "SELECT a FROM T WHERE tsql_like((CASE WHEN tsql_like(a, b) THEN c END), tsql_UPPER(d))"},
        {"SELECT a FROM T WHERE a LIKE (SELECT TOP 1 b FROM U WHERE U.c NOT LIKE T.c)",
         "SELECT a FROM T WHERE tsql_like(a, (SELECT b FROM U WHERE NOT tsql_like(U.c, T.c) LIMIT 1))"},
        // TOP on DELETE and UPDATE, and on one arm of a UNION
        {"DELETE TOP (5) FROM T WHERE a = b", "DELETE FROM T WHERE rowid IN(SELECT rowid FROM T WHERE a = b LIMIT(5))"},
        {"DELETE TOP 2 T", "DELETE FROM T WHERE rowid IN(SELECT rowid FROM T LIMIT 2)"},
        {"UPDATE TOP (3) T SET a = b WHERE c = d", "UPDATE T SET a = b WHERE rowid IN(SELECT rowid FROM T WHERE c = d LIMIT(3))"},
        {"DELETE TOP (1) FROM T FROM T JOIN U ON U.id = T.id",
         "DELETE FROM T WHERE rowid IN(SELECT T.rowid FROM T JOIN U ON U.id = T.id LIMIT(1))"},
        {"SELECT TOP 2 a FROM T UNION SELECT b FROM U ORDER BY a", "SELECT * FROM(SELECT a FROM T LIMIT 2) UNION SELECT b FROM U ORDER BY a"},
        {"SELECT a FROM T UNION ALL SELECT TOP (0) b FROM U ORDER BY a DESC",
         "SELECT a FROM T UNION ALL SELECT * FROM(SELECT b FROM U LIMIT(0)) ORDER BY a DESC"},
        {"SELECT TOP 1 a.x, a.y FROM a UNION ALL SELECT b.x, b.y FROM b ORDER BY a.x DESC, 2",
         "SELECT * FROM(SELECT a.x, a.y FROM a LIMIT 1) UNION ALL SELECT b.x, b.y FROM b ORDER BY 1 DESC, 2"},
        {"(SELECT TOP 1 a FROM T ORDER BY a DESC) UNION (SELECT b FROM U)",
         "SELECT * FROM(SELECT a FROM T ORDER BY a DESC LIMIT 1) UNION SELECT * FROM(SELECT b FROM U)"},
        // UPDATE ... FROM naming its target
        {"UPDATE x SET x.v = b.w FROM A x JOIN b ON x.id = b.id",
         "UPDATE A SET v = \"_kmdb_u\".\"_v0\" FROM(SELECT x.rowid AS _kmdb_rowid, b.w AS _v0 FROM A x JOIN b ON x.id = b.id) AS "
         "\"_kmdb_u\" WHERE A.rowid = \"_kmdb_u\".\"_kmdb_rowid\""},
        {"UPDATE a SET v = b.w FROM b WHERE a.id = b.id", "UPDATE a SET v = b.w FROM b WHERE a.id = b.id"},
        // CONVERT styles
        {"SELECT CONVERT(varchar(10), d, 101), CONVERT(datetime, s, 103), CONVERT(date, s, 112), CONVERT(time, s, 108) FROM T",
         "SELECT tsql_varchar(tsql_datestyle(d, ?), 10), tsql_datetime(s, ?), tsql_date(s, ?), tsql_time(s, ?) FROM T"},
        // literal IN lists bind as one JSON array; a short one of numbers stays written out
        {"SELECT a FROM T WHERE a IN (1, -2, 'x', N'y') AND b NOT IN (2.5)",
         "SELECT a FROM T WHERE a IN(SELECT + value FROM json_each(?)) AND(b <> ?)"},
        {"SELECT a FROM T WHERE T.b IN (1, -2) OR NOT c NOT IN (3, 4, 5) AND d * 2 IN (6, 7)",
         "SELECT a FROM T WHERE(T.b = ? OR T.b = - ?) OR NOT(c <> ? AND c <> ? AND c <> ?) AND d * ? IN(?, ?)"},
        {"SELECT a FROM T WHERE a BETWEEN 1 AND b IN (2, 3)", "SELECT a FROM T WHERE a BETWEEN ? AND b IN(?, ?)"},
        {"SELECT a FROM T WHERE d IN (@a, 1)", "SELECT a FROM T WHERE d IN(?2, ?1)"},
        // the text collation where no side of a text comparison is a column
        // (a column keeps its own, and with it its index), in orderings,
        // groupings, DISTINCT and compound items and MIN/MAX/COUNT(DISTINCT);
        // a select item it went into keeps its name
        {"SELECT a FROM T WHERE LTRIM(b) = RTRIM(c) AND d = LTRIM(e) AND LTRIM(f) <> g.h AND @v < @w AND n > 5",
         "SELECT a FROM T WHERE LTRIM(b) COLLATE TSQL_CI_AS = RTRIM(c) AND d = LTRIM(e) AND LTRIM(f) <> g.h AND ?2 COLLATE "
         "TSQL_CI_AS < ? AND n > ?1"},
        {"SELECT a FROM T WHERE UPPER(b) NOT IN ('x', 'y') AND LTRIM(c) IN (SELECT d FROM U) AND e IN ('z', 'w')",
         "SELECT a FROM T WHERE tsql_UPPER(b) COLLATE TSQL_CI_AS NOT IN(SELECT + value FROM json_each(?)) AND LTRIM(c) COLLATE "
         "TSQL_CI_AS IN(SELECT d FROM U) AND e IN(SELECT + value FROM json_each(?))"},
        {"SELECT CASE LTRIM(a) WHEN 'x' THEN 1 END, CASE b WHEN 'y' THEN 2 END FROM T",
         "SELECT CASE LTRIM(a) COLLATE TSQL_CI_AS WHEN ? COLLATE TSQL_CI_AS THEN ? END AS \"CASE LTRIM(a) WHEN ? COLLATE "
         "TSQL_CI_AS THEN ? END\", CASE b WHEN ? COLLATE TSQL_CI_AS THEN ? END FROM T"},
        {"SELECT DISTINCT LTRIM(a), b, RTRIM(c) AS r FROM T ORDER BY 1, b, LTRIM(c) DESC",
         "SELECT DISTINCT LTRIM(a) COLLATE TSQL_CI_AS AS \"LTRIM(a)\", b, RTRIM(c) COLLATE TSQL_CI_AS AS r FROM T ORDER BY "
         "1, b, LTRIM(c) COLLATE TSQL_CI_AS DESC"},
        {"SELECT LTRIM(a) n, COUNT(DISTINCT UPPER(b)), MAX(c), MIN(RTRIM(c)) FROM T GROUP BY LTRIM(a) ORDER BY n",
         "SELECT LTRIM(a) COLLATE TSQL_CI_AS n, COUNT(DISTINCT tsql_UPPER(b) COLLATE TSQL_CI_AS) AS \"COUNT(DISTINCT UPPER(b))\", "
         "MAX(c), MIN(RTRIM(c) COLLATE TSQL_CI_AS) AS \"MIN(RTRIM(c))\" FROM T GROUP BY LTRIM(a) COLLATE TSQL_CI_AS ORDER BY "
         "n"},
        // the computed items of derived tables, common table expressions and
        // views carry it into their columns (a bare COUNT(*) stays one, which
        // SQLite counts from the b-tree); a sub-select in a list or a
        // condition is left as it is
        {"WITH c AS (SELECT UPPER(a) u, b FROM T) SELECT x.n, c.u FROM c JOIN (SELECT LTRIM(d), COUNT(*) n, SUM(e) s "
         "FROM U GROUP BY d) x ON x.n = c.b, (SELECT f + g h FROM V) y WHERE c.b IN (SELECT LTRIM(k) FROM W)",
         "WITH c AS(SELECT tsql_UPPER(a) COLLATE TSQL_CI_AS u, b FROM T) SELECT x.n, c.u FROM c JOIN(SELECT LTRIM(d) COLLATE "
         "TSQL_CI_AS AS \"LTRIM(d)\", COUNT(*) n, SUM(e) s FROM U GROUP BY d) x ON x.n = c.b, (SELECT tsql_add(f, g) "
         "COLLATE TSQL_CI_AS h FROM V) y WHERE c.b IN(SELECT LTRIM(k) FROM W)"},
        {"CREATE VIEW v AS SELECT a, LTRIM(b) l, 'x' k, 2 n FROM T WHERE UPPER(c) IN ('y', 'z')",
         "CREATE VIEW v AS SELECT a, LTRIM(b) COLLATE TSQL_CI_AS l, 'x' COLLATE TSQL_CI_AS k, 2 n FROM T WHERE tsql_UPPER(c) "
         "COLLATE TSQL_CI_AS IN('y' COLLATE TSQL_CI_AS, 'z' COLLATE TSQL_CI_AS)"},
        // a COLLATE of the statement's own names the layer's collation, and
        // is written as it, with none added beside it
        {"SELECT a FROM T WHERE b COLLATE Latin1_General_CI_AS = 'x' AND 'y' COLLATE database_default = LTRIM(c) AND d "
         "LIKE 'z%' COLLATE [SQL_Latin1_General_CP1_CI_AS] GROUP BY LTRIM(e) COLLATE DATABASE_DEFAULT",
         "SELECT a FROM T WHERE b COLLATE TSQL_CI_AS = ? COLLATE TSQL_CI_AS AND ? COLLATE TSQL_CI_AS = LTRIM(c) AND "
         "tsql_like(d, ? COLLATE TSQL_CI_AS) GROUP BY LTRIM(e) COLLATE TSQL_CI_AS"},
        {"SELECT ROW_NUMBER() OVER (PARTITION BY a, LTRIM(b) ORDER BY RTRIM(c)) FROM T",
         "SELECT ROW_NUMBER() OVER(PARTITION BY a, LTRIM(b) COLLATE TSQL_CI_AS ORDER BY RTRIM(c) COLLATE TSQL_CI_AS) AS "
         "\"ROW_NUMBER() OVER(PARTITION BY a, LTRIM(b) ORDER BY RTRIM(c))\" FROM T"},
    };
    // Each case is adapted from scratch into its own AdaptedSql, so one case cannot affect
    // another's expected text except through the adapter's own cache.
    for (const Case& c : cases) {
        const kmdb::AdaptedSql a = adaptTSql(c.tsql);
        // Checked first, and without stopping, so a refused case reports its reason beside the
        // text comparison that follows.
        EXPECT_TRUE(a.error.empty()) << c.tsql << ": " << a.error;
        EXPECT_EQ(c.sqlite, a.sql) << c.tsql;
    }
}

// Two texts that differ only in literal values must adapt to one identical text. The values are
// pulled into AdaptedSql::literals, in the order they appear in the statement.
TEST(TSqlAdapter, LiteralsArePulledOutSoTheTextRepeats)
{
    // The doubled quote in 'O''Neil' must come out unescaped in the pulled text literal. 1.5 is
    // stored in the double field d, not in i.
    const kmdb::AdaptedSql a = adaptTSql("jobId = 5 AND name = 'O''Neil' AND r > 1.5");
    const kmdb::AdaptedSql b = adaptTSql("jobId = 6 AND name = 'x' AND r > 2.25");
    EXPECT_EQ(a.sql, b.sql);
    // ASSERT rather than EXPECT, because the lines after it index the first three literals.
    ASSERT_EQ(3u, a.literals.size());
    // The first literal is the integer 5, so its kind is Integer and its value sits in i.
    EXPECT_EQ(kmdb::SqlLiteral::Integer, a.literals[0].kind);
    EXPECT_EQ(5, a.literals[0].i);
    EXPECT_EQ("O'Neil", a.literals[1].text);
    EXPECT_DOUBLE_EQ(1.5, a.literals[2].d);

    // firstParameter sets the number of the first placeholder. Here 1 becomes ?10 and 2 becomes a
    // bare ?, which SQLite numbers one above the largest so far, so 11.
    kmdb::AdaptOptions from10;
    from10.firstParameter = 10;
    EXPECT_EQ("a = ?10 AND b = ?", adaptTSql("a = 1 AND b = 2", from10).sql);
    // The single literal 2 takes number 1, so the variable @x takes 2. Both uses of @x share ?2,
    // and the name is listed once in variables.
    const kmdb::AdaptedSql v = adaptTSql("a = @x AND b = 2 AND c = @x");
    EXPECT_EQ("a = ?2 AND b = ?1 AND c = ?2", v.sql) << "literals first, then variables";
    EXPECT_EQ(std::vector<std::string>{"@x"}, v.variables);
}

// The loop runs twice so the second round adapts both texts from a shape already cached. Each
// result must still carry the values of its own text, never those of the text that filled the
// cache.
TEST(TSqlAdapter, RepeatedShapesTakeTheirOwnValues)
{
    // The second text of a shape is served from the shape cache.
    for (int round = 0; round < 2; ++round) {
        // N'a''b' is pulled with its N prefix and doubled quote removed, as a'b.
        const kmdb::AdaptedSql a = adaptTSql("WHERE jobId = 41 AND name = N'a''b' ORDER BY jobId");
        ASSERT_EQ(2u, a.literals.size());
        EXPECT_EQ(41, a.literals[0].i);
        EXPECT_EQ("a'b", a.literals[1].text);
        // Same shape as the text above with other values. The expected text is identical, but the
        // literals must be 7 and 'x'.
        const kmdb::AdaptedSql b = adaptTSql("WHERE jobId = 7 AND name = 'x' ORDER BY jobId");
        EXPECT_EQ(a.sql, b.sql);
        EXPECT_EQ(7, b.literals[0].i);
        EXPECT_EQ("x", b.literals[1].text);
    }
    // Literals that stay in the text never share a cached shape.
    EXPECT_EQ("SELECT a FROM T ORDER BY 1", adaptTSql("SELECT a FROM T ORDER BY 1").sql);
    // ORDER BY 2 must not be answered from the cached text of ORDER BY 1, because a position stays
    // in the text.
    EXPECT_EQ("SELECT a FROM T ORDER BY 2", adaptTSql("SELECT a FROM T ORDER BY 2").sql);
    // TOP 3 and TOP 4 likewise keep their counts: each becomes its own LIMIT.
    EXPECT_EQ("SELECT a FROM T LIMIT 3", adaptTSql("SELECT TOP 3 a FROM T").sql);
    EXPECT_EQ("SELECT a FROM T LIMIT 4", adaptTSql("SELECT TOP 4 a FROM T").sql);
    // TOP's count is part of the shape: the values around it still come from
    // the cache, each with its own count.
    for (int round = 0; round < 2; ++round) {
        // Over two rounds, TOP 1 and TOP 2 each appear twice. The second time, the count must
        // still match the text while 'x1' or 'x2' and 7 come from the cached shape.
        for (int top : {1, 2}) {
            const std::string n = std::to_string(top);
            const kmdb::AdaptedSql a =
                adaptTSql("SELECT TOP " + n + " CAST(a AS int) FROM T WHERE b = 'x" + n + "' AND c = 7");
            // TOP n becomes LIMIT n after the WHERE clause. b's text is pulled and compared under
            // TSQL_CI_AS, while c's number gets no collation.
            EXPECT_EQ("SELECT CAST(a AS INTEGER) FROM T WHERE b = ? COLLATE TSQL_CI_AS AND c = ? LIMIT " + n, a.sql);
            ASSERT_EQ(2u, a.literals.size());
            EXPECT_EQ("x" + n, a.literals[0].text);
            EXPECT_EQ(7, a.literals[1].i);
            // A parenthesised TOP keeps its parentheses as LIMIT(n), so TOP (1) and TOP 1 are
            // different shapes.
            EXPECT_EQ("SELECT a FROM T WHERE b = ? COLLATE TSQL_CI_AS LIMIT(" + n + ")",
                      adaptTSql("SELECT TOP (" + n + ") a FROM T WHERE b = 'y'").sql);
        }
    }
    // The column named stop ends in the letters of TOP. It stays a plain name, while 3 is still
    // pulled.
    EXPECT_EQ("SELECT stop FROM T WHERE b = ?", adaptTSql("SELECT stop FROM T WHERE b = 3").sql);
    // CAST lengths 9 and 8 stay in the text. Each must adapt to its own length, whichever was
    // cached first.
    EXPECT_EQ("SELECT tsql_varchar(a, 9) FROM T", adaptTSql("SELECT CAST(a AS varchar(9)) FROM T").sql);
    EXPECT_EQ("SELECT tsql_varchar(a, 8) FROM T", adaptTSql("SELECT CAST(a AS varchar(8)) FROM T").sql);
    // Options take part as well. ?5 under firstParameter 5 must not leak into the next call with
    // default options, which expects a bare ?.
    kmdb::AdaptOptions from5;
    from5.firstParameter = 5;
    EXPECT_EQ("a = ?5", adaptTSql("a = 1", from5).sql);
    EXPECT_EQ("a = ?", adaptTSql("a = 1").sql);
}

// One statement for a literal IN list of any length, from the shape cache too.
// A literal the passes keep in the text (a CAST's length, an ORDER BY
// position) leaves a shape's other values to the cache: a text of the shape
// with the same kept values adapts from it, with another kept value anew. Each
// answer is the one adapting from scratch gives.
// The scan reads plain text sixteen characters at a time: literals, quoted
// names and comments are found wherever they fall in a block, and a text
// moved along by a few blanks has the same shape, moved the same way.
TEST(TSqlAdapter, TheShapeScanFindsLiteralsWhereverTheyFall)
{
    // This text holds six literals: 12, the N'it''s' text, the nine-number IN list taken as one,
    // the number after z, 'v' and 0.
    const std::string text = "SELECT a1 FROM T WHERE x = 12 AND n = N'it''s' AND y IN (1, 2, 3, 4, 5, 6, 7, 8, 9) "
                             "AND z = -3.5 AND w = 'v' AND k = 0";
    std::string shape0;
    std::vector<kmdb::SqlLiteral> literals0;
    // shapeOf returns true when it can read the whole text, filling in the shape and the pulled
    // literals.
    ASSERT_TRUE(kmdb::shapeOf(text, shape0, literals0));
    ASSERT_EQ(6u, literals0.size());
    // 1 to 33 leading blanks shift the text through more than two sixteen-character blocks. Every
    // literal, quote and number therefore starts at every offset within a block at least once.
    for (size_t blanks = 1; blanks <= 33; ++blanks) {
        std::string shape;
        std::vector<kmdb::SqlLiteral> literals;
        ASSERT_TRUE(kmdb::shapeOf(std::string(blanks, ' ') + text, shape, literals)) << blanks;
        // The leading blanks stay in the shape, so the expected shape is the blank prefix followed
        // by the unshifted shape.
        EXPECT_EQ(std::string(blanks, ' ') + shape0, shape) << blanks;
        // sameLiterals compares kind and value, so the pulled values must not depend on where a
        // block boundary falls.
        EXPECT_TRUE(kmdb::sameLiterals(literals0, literals)) << blanks;
        // A bracketed or double-quoted name and both comment forms make shapeOf return false, at
        // every one of the 33 offsets.
        for (const char* refused : {"[name]", "\"name\"", "-- note", "/* note */"}) {
            std::string s2;
            std::vector<kmdb::SqlLiteral> l2;
            EXPECT_FALSE(kmdb::shapeOf(std::string(blanks, ' ') + "SELECT a FROM T WHERE " + refused, s2, l2))
                << blanks << " " << refused;
        }
    }
}

// Every text goes through adaptTSql, which may use the cache, and through adaptFully, which adapts
// from scratch; both must agree. The first two texts differ only in pulled values. The third
// differs in its CAST length, the fourth in its ORDER BY position, and the fifth pulls 64, the
// same number as its kept length.
TEST(TSqlAdapter, ShapesWithLiteralsKeptInTheTextMatchTheKeptValues)
{
    const std::vector<std::string> texts = {
        "SELECT CAST(a AS varchar(64)), b = 1 FROM T WHERE c = 300 AND d = 'x' ORDER BY 2",
        "SELECT CAST(a AS varchar(64)), b = 1 FROM T WHERE c = 301 AND d = 'y' ORDER BY 2",
        "SELECT CAST(a AS varchar(32)), b = 1 FROM T WHERE c = 302 AND d = 'z' ORDER BY 2",
        "SELECT CAST(a AS varchar(64)), b = 1 FROM T WHERE c = 303 AND d = 'x' ORDER BY 1",
        "SELECT CAST(a AS varchar(64)), b = 1 FROM T WHERE c = 64 AND d = 'x' ORDER BY 2",
        // the kept value equal to a pulled one beside it: which one stayed is
        // not certain, so the shape is adapted every time
        "SELECT CAST(a AS varchar(5)) FROM T WHERE c = 5",
        "SELECT CAST(a AS varchar(5)) FROM T WHERE c = 6",
        "SELECT CAST(a AS varchar(6)) FROM T WHERE c = 6",
    };
    // The second round finds every shape already cached, so each comparison there exercises the
    // cached path.
    for (int round = 0; round < 2; ++round)
        for (const std::string& text : texts) {
            const kmdb::AdaptedSql cached = adaptTSql(text);
            // The reference answer: the full adaptation with default options.
            const kmdb::AdaptedSql fresh = kmdb::tsql::adaptFully(text, kmdb::AdaptOptions());
            EXPECT_EQ(fresh.sql, cached.sql) << text;
            EXPECT_TRUE(kmdb::sameLiterals(fresh.literals, cached.literals)) << text;
        }
    // The three pulled values of texts[1] are the select item's 1, 301 and 'y'.
    EXPECT_EQ(3u, adaptTSql(texts[1]).literals.size()) << "the length and the ORDER BY position stay in the text";
}

// Every literal IN list longer than kMaxShortInList becomes one JSON array literal. All lengths up
// to 20 therefore share one adapted text and one shape, over two rounds so the cache serves the
// second.
TEST(TSqlAdapter, LiteralInListsShareOneShape)
{
    std::string sql, shape;
    for (int round = 0; round < 2; ++round)
        for (int n = static_cast<int>(kmdb::tsql::kMaxShortInList) + 1; n <= 20; ++n) {
            // The list and its expected JSON array are built side by side. The JSON is written
            // without blanks, for example n = 3 gives [-3,4,11].
            std::string list, json = "[";
            for (int i = 0; i < n; ++i) {
                list += (i ? ", " : "") + std::to_string(i * 7 - 3);
                json += (i ? "," : "") + std::to_string(i * 7 - 3);
            }
            // The text list has only two entries yet still becomes one array, since only short
            // lists of numbers are written out value by value.
            const std::string text = "WHERE jobId IN (" + list + ") AND name IN ('a''b', N'c\"') AND k = 2";
            const kmdb::AdaptedSql a = adaptTSql(text);
            ASSERT_TRUE(a.error.empty()) << a.error;
            // The first adapted text is recorded, and every later length and round must produce
            // exactly it.
            if (sql.empty())
                sql = a.sql;
            EXPECT_EQ(sql, a.sql) << text;
            // Three literals: the number array, the text array and k's 2.
            ASSERT_EQ(3u, a.literals.size()) << a.sql;
            EXPECT_EQ(json + "]", a.literals[0].text);
            // a'b loses its SQL doubling, and the double quote in c" is escaped with a backslash
            // inside the JSON string.
            EXPECT_EQ("[\"a'b\",\"c\\\"\"]", a.literals[1].text);
            EXPECT_EQ(2, a.literals[2].i);
            std::string s;
            std::vector<kmdb::SqlLiteral> lits;
            // The scan on the same text must give one shape for every length, and pull the same
            // three literals that adaptTSql pulled.
            ASSERT_TRUE(kmdb::shapeOf(text, s, lits));
            if (shape.empty())
                shape = s;
            EXPECT_EQ(shape, s);
            EXPECT_TRUE(kmdb::sameLiterals(a.literals, lits)) << "the scan binds what the passes pulled";
        }
    // A short list of numbers is pulled value by value, by the scan as by the passes.
    for (int n = 1; n <= static_cast<int>(kmdb::tsql::kMaxShortInList); ++n) {
        std::string list;
        for (int i = 0; i < n; ++i)
            list += (i ? ", " : "") + std::to_string(i * 7 - 3);
        const std::string text = "WHERE jobId NOT IN (" + list + ") AND k = 2";
        const kmdb::AdaptedSql a = adaptTSql(text);
        std::string s;
        std::vector<kmdb::SqlLiteral> lits;
        ASSERT_TRUE(kmdb::shapeOf(text, s, lits));
        EXPECT_EQ(static_cast<size_t>(n) + 1, a.literals.size()) << a.sql;
        EXPECT_TRUE(kmdb::sameLiterals(a.literals, lits)) << a.sql;
        EXPECT_EQ(std::string::npos, a.sql.find("json_each")) << a.sql;
    }
    // A list holding anything but literals stays as written.
    EXPECT_EQ("WHERE a IN(?3, ?1) OR b IN(c, ?2)", adaptTSql("WHERE a IN (@x, 1) OR b IN (c, 2)").sql);
    // With parameterize off, the literals stay written in the text; only the layout changes, to
    // "IN(".
    kmdb::AdaptOptions literal;
    literal.parameterize = false;
    EXPECT_EQ("WHERE a IN(1, 2)", adaptTSql("WHERE a IN (1, 2)", literal).sql);
}

// Each of these texts must come back with a non-empty error instead of SQL. They are empty IN
// lists, with and without a blank, an unterminated string, a TOP or DELETE TOP whose count is a
// name, an unclosed bracket, and an UPDATE TOP that assigns a variable.
TEST(TSqlAdapter, RefusesWhatSqlServerRefuses)
{
    const char* bad[] = {"a IN ()", "a IN ( )", "name = 'unterminated", "SELECT TOP a FROM T", "[open name",
                         "DELETE TOP a FROM T", "UPDATE TOP (1) T SET @v = b FROM T, U"};
    for (const char* text : bad)
        EXPECT_FALSE(adaptTSql(text).error.empty()) << text;
    // Besides being refused, the empty list must give this exact message.
    EXPECT_EQ("Incorrect syntax near ')'.", adaptTSql("x = 1 AND y IN ()").error);
}

// 5000 OR-ed pairs pull two literals each, 10000 in all.
TEST(TSqlAdapter, LongOrChainsAreBalanced)
{
    // The chain is built from bracketed pairs joined by OR, with no OR before the first.
    std::string where = "WHERE ";
    for (int i = 0; i < 5000; ++i)
        where += (i ? " OR " : "") + std::string("(jobId = ") + std::to_string(i) + " AND zorbitId = 2)";
    const kmdb::AdaptedSql a = adaptTSql(where);
    ASSERT_TRUE(a.error.empty());
    EXPECT_EQ(10000u, a.literals.size());
    // Nesting depth of the output stays logarithmic.
    int depth = 0, maxDepth = 0;
    for (char c : a.sql) {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        maxDepth = std::max(maxDepth, depth);
    }
    // A final depth of zero shows every opening parenthesis is closed.
    EXPECT_EQ(0, depth);
    EXPECT_LT(maxDepth, 40);
    // A chain in ON stops at the next join.
    std::string on = "SELECT 1 FROM T JOIN U ON ";
    for (int i = 0; i < 100; ++i)
        on += (i ? " OR " : "") + std::string("U.a = ") + std::to_string(i);
    on += " LEFT JOIN V ON V.a = U.a";
    const std::string joined = adaptTSql(on).sql;
    // The grouping must close before LEFT JOIN, so the next join's condition stays outside the
    // balanced chain.
    EXPECT_NE(std::string::npos, joined.find(") LEFT JOIN V ON V.a = U.a")) << joined;
    // Short chains and chains mixed with CASE are left alone.
    EXPECT_EQ("WHERE a = ? OR b = ?", adaptTSql("WHERE a = 1 OR b = 2").sql);
}

// parseValueList reads comma-separated literals: numbers, quoted text with or without N, and NULL.
TEST(TSqlAdapter, ValueListsAndBatches)
{
    std::vector<kmdb::SqlLiteral> v;
    std::string error;
    // Six values; the signed -3 is read as one integer, and NULL gets kind Null.
    ASSERT_TRUE(kmdb::parseValueList("12,-3,'it''s',N'n',NULL,2.5", v, error)) << error;
    ASSERT_EQ(6u, v.size());
    EXPECT_EQ(-3, v[1].i);
    EXPECT_EQ("it's", v[2].text);
    EXPECT_EQ("n", v[3].text);
    EXPECT_EQ(kmdb::SqlLiteral::Null, v[4].kind);
    // Refused forms: a trailing comma, two values with no comma between them, a bare word, an
    // unterminated string and a leading comma.
    const char* bad[] = {"1,", "1 2", "abc", "'x", ",1"};
    for (const char* b : bad)
        EXPECT_FALSE(kmdb::parseValueList(b, v, error)) << b;
    // An empty text is accepted and clears the output vector, which still held values from the
    // earlier parse.
    EXPECT_TRUE(kmdb::parseValueList("", v, error));
    EXPECT_TRUE(v.empty());

    // The SET NOCOUNT and SET TRANSACTION ISOLATION LEVEL lines are dropped. Statements are split
    // on ';' and also where a new statement starts with no separator, while a sub-select inside
    // UPDATE and a UNION ALL SELECT inside INSERT stay with their statement.
    const auto s = kmdb::splitTSqlBatch(
        "SET NOCOUNT ON \n\tSET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED\n"
        "UPDATE T SET a = 1 WHERE b IN (SELECT c FROM U)\n"
        "INSERT INTO T (a) SELECT a FROM U UNION ALL SELECT 2\n"
        "SELECT COUNT(*) FROM T; SELECT 1\n\tSET NOCOUNT OFF");
    // Four statements remain: UPDATE, INSERT and the two SELECTs.
    ASSERT_EQ(4u, s.size());
    EXPECT_EQ("UPDATE T SET a = 1 WHERE b IN (SELECT c FROM U)", s[0]);
    EXPECT_EQ("INSERT INTO T (a) SELECT a FROM U UNION ALL SELECT 2", s[1]);
    EXPECT_EQ("SELECT COUNT(*) FROM T", s[2]);
    EXPECT_EQ("SELECT 1", s[3]);
    // escapeSqlText doubles each single quote, the reverse of the unescaping the literals above
    // get.
    EXPECT_EQ("it''s", kmdb::escapeSqlText("it's"));

    // A lowercase select still starts a new statement, and the blank after "a = 1" is trimmed from
    // the DELETE.
    const auto d = kmdb::splitTSqlBatch("SET NOCOUNT ON \n\tDELETE FROM T WHERE a = 1 \n select 0 SET NOCOUNT OFF");
    EXPECT_EQ((std::vector<std::string>{"DELETE FROM T WHERE a = 1", "select 0"}), d);
    // An INSERT ... VALUES followed directly by a SELECT is two statements.
    const auto ins = kmdb::splitTSqlBatch("INSERT INTO T (a) VALUES (@id) SELECT a FROM T");
    EXPECT_EQ((std::vector<std::string>{"INSERT INTO T (a) VALUES (@id)", "SELECT a FROM T"}), ins);
    // The SET NULL of ON DELETE SET NULL, inside a column definition, is not split or dropped as a
    // SET statement, so the text stays two statements.
    const auto c = kmdb::splitTSqlBatch("CREATE TABLE x (a INTEGER REFERENCES y ON DELETE SET NULL) INSERT INTO x VALUES (1)");
    EXPECT_EQ(2u, c.size());
}
