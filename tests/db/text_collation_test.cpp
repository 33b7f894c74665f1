// The text collation's own answers: its table of ASCII weights orders every
// text as ICU's collator does, plain ASCII or not, and UPPER/LOWER map every
// letter.
#include "platform/db/TextCollation.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

// Pairs of texts from the pieces, the second often the first changed a
// little (a piece's case, a piece more, trailing blanks), so that most pairs
// share a long beginning; the collation's answer against ICU's.
void compareWithIcu(const std::vector<std::string>& pieces, unsigned seed, int pairs)
{
    std::mt19937 rng(seed);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    auto text = [&] {
        std::string s;
        for (size_t n = pick(9); n > 0; --n)
            s += pieces[pick(pieces.size())];
        return s;
    };
    int wrong = 0;
    for (int i = 0; i < pairs && wrong < 5; ++i) {
        const std::string a = text();
        std::string b = a;
        switch (pick(5)) {
        case 0: b = text(); break;
        case 1: b.insert(pick(b.size() + 1), pieces[pick(pieces.size())]); break;
        case 2: b += std::string(pick(3), ' '); break;
        case 3:
            if (!b.empty())
                b[pick(b.size())] ^= 0x20; // another case, or another byte
            break;
        default: b += pieces[pick(pieces.size())]; break;
        }
        const int na = static_cast<int>(a.size()), nb = static_cast<int>(b.size());
        const int fast = sign(kmdb::compareText(a.data(), na, b.data(), nb));
        const int icu = sign(kmdb::compareTextWithIcu(a.data(), na, b.data(), nb));
        const int back = sign(kmdb::compareText(b.data(), nb, a.data(), na));
        if (fast != icu || back != -fast) {
            ++wrong;
            ADD_FAILURE() << "'" << a << "' against '" << b << "': " << fast << " (reversed " << back << "), ICU " << icu;
        }
    }
}

// A piece of text, and whether its bytes are ill-formed UTF-8 (no piece
// joins the next into a character).
struct Piece {
    const char* bytes;
    bool illFormed;
};

} // namespace

TEST(TextCollation, PlainAsciiTextsOrderAsIcuOrdersThem)
{
    std::vector<std::string> bytes;
    for (int c = 0; c < 128; ++c)
        bytes.emplace_back(1, static_cast<char>(c));
    // Letters, digits and the common marks more often than the rest.
    for (const char* common : {"a", "A", "b", "B", "e", "E", "z", "Z", "0", "1", "9", "_", "-", " ", ".", "'"})
        for (int k = 0; k < 4; ++k)
            bytes.emplace_back(common);
    compareWithIcu(bytes, 20240229u, 300000);
}

TEST(TextCollation, OtherTextsOrderAsIcuOrdersThem)
{
    compareWithIcu({"a", "A", "b", "c", "e", "E", "s", "S", "z", " ", "_", "0", "\x01", "é", "É", "e\xCC\x81", "ß",
                    "ss", "Ω", "ω", "ı", "İ", "\xC3", "\xFF", "中", "ﬁ", "\xE9", "\xFC", "\xE2\x82", "\xED\xA0\x80",
                    "\xEF\xBF\xBD"},
                   7u, 200000);
    // The cases the layer's tests name, as SQL Server orders them.
    const std::vector<std::string> ordered = {"Abc", "b", "café", "éclair", "job_1", "job0", "Zeta"};
    for (size_t i = 0; i + 1 < ordered.size(); ++i)
        EXPECT_LT(kmdb::compareText(ordered[i].data(), static_cast<int>(ordered[i].size()), ordered[i + 1].data(),
                                    static_cast<int>(ordered[i + 1].size())),
                  0)
            << ordered[i] << " < " << ordered[i + 1];
    for (const auto& [a, b] : std::vector<std::pair<std::string, std::string>>{
             {"CAFÉ", "café"}, {"ab", "AB  "}, {"ΣΑΣ", "σας"}, {"", "   "}})
        EXPECT_EQ(0, kmdb::compareText(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size())))
            << a << " = " << b;
    EXPECT_NE(0, kmdb::compareText("cafe", 4, "café", 5));
}

TEST(TextCollation, UpperAndLowerMapEveryLetter)
{
    const struct {
        std::string text, upper, lower;
    } cases[] = {
        {"café Émile", "CAFÉ ÉMILE", "café émile"},
        {"straße", "STRAßE", "straße"}, // a character for a character, as SQL Server maps
        {"ﬁle İ", "ﬁLE İ", "ﬁle i"},
        {"Σας ωμέγα", "ΣΑΣ ΩΜΈΓΑ", "σας ωμέγα"},
        {"job_1 Zeta", "JOB_1 ZETA", "job_1 zeta"},
        {"a\xFF" "b", "A\xFF" "B", "a\xFF" "b"}, // a byte that is no UTF-8 stays as it is
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.upper, kmdb::upperText(c.text)) << c.text;
        EXPECT_EQ(c.lower, kmdb::lowerText(c.text)) << c.text;
    }
}

// Texts that ICU reads alike (case, accents, ignored controls, every
// ill-formed sequence read as U+FFFD) but for their ill-formed bytes: two
// texts are equal only when those bytes are the same, and the order stays
// total (antisymmetric, transitive, equal texts alike against every other).
TEST(TextCollation, IllFormedBytesCompareApartAndTheOrderStaysTotal)
{
    const Piece pieces[] = {{"a", false}, {"A", false}, {"é", false}, {"É", false}, {"\x01", false},
                            {" ", false}, {"\xEF\xBF\xBD", false}, {"\xE9", true}, {"\xFC", true},
                            {"\xE4", true}, {"\xC3", true}, {"\xFF", true}, {"\xE2\x82", true},
                            {"\xED\xA0\x80", true}};
    std::mt19937 rng(11u);
    std::vector<std::string> texts, illFormed;
    for (int i = 0; i < 300; ++i) {
        std::string text, bad;
        for (size_t n = rng() % 5; n > 0; --n) {
            const Piece& p = pieces[rng() % (sizeof pieces / sizeof pieces[0])];
            text += p.bytes;
            bad += p.illFormed ? p.bytes : "";
        }
        texts.push_back(text);
        illFormed.push_back(bad);
    }
    const size_t n = texts.size();
    std::vector<int> order(n * n);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            order[i * n + j] = sign(kmdb::compareText(texts[i].data(), static_cast<int>(texts[i].size()),
                                                      texts[j].data(), static_cast<int>(texts[j].size())));
    int wrong = 0;
    auto fail = [&](const char* what, size_t i, size_t j, size_t k) {
        ++wrong;
        ADD_FAILURE() << what << ": '" << texts[i] << "', '" << texts[j] << "', '" << texts[k] << "'";
    };
    size_t equalPairs = 0;
    for (size_t i = 0; i < n && wrong < 5; ++i)
        for (size_t j = 0; j < n && wrong < 5; ++j) {
            const int ij = order[i * n + j];
            if (ij != -order[j * n + i])
                fail("not antisymmetric", i, j, j);
            if (ij == 0 && illFormed[i] != illFormed[j])
                fail("other ill-formed bytes, one key", i, j, j);
            equalPairs += ij == 0 && texts[i] != texts[j];
            for (size_t k = 0; k < n && wrong < 5; ++k) {
                const int jk = order[j * n + k], ik = order[i * n + k];
                if ((ij <= 0 && jk <= 0 && ik > 0) || (ij == 0 && ik != jk))
                    fail("not transitive", i, j, k);
            }
        }
    EXPECT_GT(equalPairs, 0u) << "texts that differ and compare equal, so that the cases above are met";
    // Named cases: the ill-formed bytes decide between texts equal but for them.
    const struct {
        std::string a, b;
        int order;
    } cases[] = {
        {"caf\xE9", "CAF\xE9  ", 0},  {"caf\xE9", "caf\xFC", -1}, {"caf\xE4", "CAF\xE9", -1},
        {"caf\xEF\xBF\xBD", "caf\xE9", -1}, {"\xE2", "\xE2\x82", -1},  {"caf\xE9", "cafe", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.order, sign(kmdb::compareText(c.a.data(), static_cast<int>(c.a.size()), c.b.data(),
                                                  static_cast<int>(c.b.size()))))
            << c.a << " against " << c.b;
}
