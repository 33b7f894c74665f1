// Parsed batches, kept on the thread per text and per shape. A cursor's batch
// is its template filled with a call's values (a client's id in a WHERE
// text), so most batches differ from one parsed before only in their
// literals: such a batch is made from that one's program by putting its
// values into the statements' texts, rather than tokenized and parsed again.
#include "platform/db/TSqlAdapter.h"
#include "platform/db/tsql/Program.h"

#include <unordered_map>

namespace kmdb::tsql {

namespace {

// The statement and expression texts of a program, always in this order.
template <class N, class Fn> void eachText(N& n, Fn&& fn)
{
    fn(n.sql);
    for (auto& e : n.exprs)
        fn(e);
    for (auto& c : n.children)
        eachText(c, fn);
}

// Where a text's literals are: the batch's literals from `first` on, at
// `spans` in the text.
struct TextLiterals {
    size_t first = 0;
    std::vector<TextSpan> spans;
};

struct ShapedProgram {
    std::shared_ptr<const Program> program;
    std::vector<SqlLiteral> literals; // of the batch it was parsed from
    std::vector<TextLiterals> texts;  // in eachText order
    // Per literal of the batch: it stands in a text. The others shaped the
    // program itself (a declared length): another batch must hold the same.
    std::vector<char> inText;
};

constexpr size_t kKeptPrograms = 256;
thread_local std::unordered_map<std::string, std::shared_ptr<const Program>> t_byText;
thread_local std::unordered_map<std::string, ShapedProgram> t_byShape;

bool matchesAt(const std::vector<SqlLiteral>& part, const std::vector<SqlLiteral>& all, size_t at)
{
    if (at + part.size() > all.size())
        return false;
    for (size_t k = 0; k < part.size(); ++k)
        if (!sameLiteral(part[k], all[at + k]))
            return false;
    return true;
}

// Finds each text's literals among the batch's, in order, each text's as one
// run. Only when there is one way to do so (the first way found from the
// front and the one from the back agree) is it certainly how the texts were
// cut from the batch.
bool placeTexts(const Program& prog, const std::vector<SqlLiteral>& batch, ShapedProgram& out)
{
    std::vector<std::vector<SqlLiteral>> lits;
    std::vector<std::vector<TextSpan>> spans;
    bool shaped = true;
    eachText(prog.root, [&](const std::string& text) {
        std::string shape;
        lits.emplace_back();
        spans.emplace_back();
        shaped = shaped && shapeOf(text, shape, lits.back(), &spans.back());
    });
    if (!shaped)
        return false;
    std::vector<size_t> front(lits.size(), 0), back(lits.size(), 0);
    size_t at = 0;
    for (size_t k = 0; k < lits.size(); ++k) {
        if (lits[k].empty())
            continue;
        while (at + lits[k].size() <= batch.size() && !matchesAt(lits[k], batch, at))
            ++at;
        if (at + lits[k].size() > batch.size())
            return false;
        front[k] = at;
        at += lits[k].size();
    }
    size_t end = batch.size();
    for (size_t k = lits.size(); k-- > 0;) {
        if (lits[k].empty())
            continue;
        if (lits[k].size() > end)
            return false;
        size_t start = end - lits[k].size();
        while (!matchesAt(lits[k], batch, start)) {
            if (start == 0)
                return false;
            --start;
        }
        back[k] = start;
        end = start;
    }
    if (front != back)
        return false;
    out.inText.assign(batch.size(), 0);
    for (size_t k = 0; k < lits.size(); ++k) {
        out.texts.push_back(TextLiterals{front[k], std::move(spans[k])});
        for (size_t i = 0; i < lits[k].size(); ++i)
            out.inText[front[k] + i] = 1;
    }
    return true;
}

// The program of `batch`, made from the one of its shape; null when a value
// that shaped that program differs here.
std::shared_ptr<const Program> fromShape(const ShapedProgram& sp, const std::string& batch,
                                         const std::vector<SqlLiteral>& literals, const std::vector<TextSpan>& spans)
{
    for (size_t i = 0; i < literals.size(); ++i)
        if (!sp.inText[i] && !sameLiteral(literals[i], sp.literals[i]))
            return nullptr;
    auto prog = std::make_shared<Program>(*sp.program);
    prog->id = newProgramId();
    size_t k = 0;
    eachText(prog->root, [&](std::string& text) {
        const TextLiterals& t = sp.texts[k++];
        if (t.spans.empty())
            return;
        std::string out;
        out.reserve(text.size() + 16);
        size_t copied = 0;
        for (size_t j = 0; j < t.spans.size(); ++j) {
            out.append(text, copied, t.spans[j].first - copied);
            const TextSpan& value = spans[t.first + j];
            out.append(batch, value.first, value.second - value.first);
            copied = t.spans[j].second;
        }
        out.append(text, copied, std::string::npos);
        text.swap(out);
    });
    return prog;
}

template <class Map, class Value> void keep(Map& map, const std::string& key, Value value)
{
    if (map.size() >= kKeptPrograms)
        map.clear();
    map[key] = std::move(value);
}

} // namespace

std::shared_ptr<const Program> parseBatch(const std::string& batch)
{
    auto it = t_byText.find(batch);
    if (it != t_byText.end())
        return it->second;
    std::string shape;
    std::vector<SqlLiteral> literals;
    std::vector<TextSpan> spans;
    const bool shaped = shapeOf(batch, shape, literals, &spans) && !literals.empty();
    std::shared_ptr<const Program> prog;
    if (shaped) {
        auto s = t_byShape.find(shape);
        if (s != t_byShape.end())
            prog = fromShape(s->second, batch, literals, spans);
    }
    if (!prog) {
        std::shared_ptr<Program> parsed = parseProgram(batch);
        ShapedProgram sp;
        if (shaped && parsed->error.empty() && placeTexts(*parsed, literals, sp)) {
            sp.program = parsed;
            sp.literals = std::move(literals);
            keep(t_byShape, shape, std::move(sp));
        }
        prog = std::move(parsed);
    }
    keep(t_byText, batch, prog);
    return prog;
}

} // namespace kmdb::tsql
