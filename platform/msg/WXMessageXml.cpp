// A message as XML: writing it, and reading it back with every field checked.
#include "platform/msg/WXMessageBase.h"
#include "platform/msg/WXMessageFields.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <utility>
#include <variant>

#include <pugixml.hpp>


namespace {

// Root and nested messages use kMessageElement; each field is a kFieldElement child carrying id
// and t attributes.
constexpr const char* kMessageElement = "WXMessage";
constexpr const char* kFieldElement = "f";
// Nested messages deeper than this are refused when reading.
constexpr int kMaxDepth = 64;

// Indexed by the variant index of WXValue, so the order must follow its alternatives. The
// static_assert checks only the count, not the order.
constexpr const char* kTypeNames[] = {"i32", "i64", "u64", "bool", "dbl", "str",
                                      "msg", "msglist", "i64list", "strlist"};
static_assert(sizeof kTypeNames / sizeof kTypeNames[0] == std::variant_size<WXValue>::value,
              "one XML type name per field type");



// Texts that XML cannot carry byte for byte (a NUL, or not UTF-8) go as hex.
bool isPlainUtf8(const std::string& s)
{
    // Walks the bytes as UTF-8. For example, C3 A9 decodes as len 2 with cp (0x03 << 6) | 0x29 =
    // 0xE9, which is accepted. The overlong C0 80 gives cp 0, which is below the minimum 0x80 and
    // is refused.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        // XML 1.0 has no place for control characters but tab and line ends.
        if (c == 0 || (c < 0x20 && c != '\t' && c != '\n' && c != '\r'))
            return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        unsigned cp;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A lead byte whose continuation bytes run past the end of the string is a truncated
        // sequence.
        if (i + len > n)
            return false;
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        const unsigned minimum = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
        // Surrogates and the two noncharacters U+FFFE and U+FFFF are also refused, so putText
        // sends such text as hex.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)
            return false;
        i += len;
    }
    return true;
}

// Writes two lower-case digits per byte, so byte 0x0A becomes "0a" and the output is always twice
// the input length.
std::string toHex(const std::string& s)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(s.size() * 2);
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 0xF];
    }
    return out;
}

// An empty hex gives an empty string. out is replaced only at the end, so on any bad digit or odd
// length it keeps its old content.
bool fromHex(const char* hex, std::string& out)
{
    const size_t n = std::strlen(hex);
    if (n % 2 != 0)
        return false;
    std::string bytes;
    bytes.reserve(n / 2);
    for (size_t i = 0; i < n; i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(hex[i])) || !std::isxdigit(static_cast<unsigned char>(hex[i + 1])))
            return false; // from_chars would take a sign
        int v = 0;
        const auto r = std::from_chars(hex + i, hex + i + 2, v, 16);
        if (r.ec != std::errc() || r.ptr != hex + i + 2)
            return false;
        bytes += static_cast<char>(v);
    }
    out.swap(bytes);
    return true;
}

// Writes exactly one of the attributes v or hex, and getText reads back whichever is present.
void putText(pugi::xml_node node, const std::string& s)
{
    if (isPlainUtf8(s))
        node.append_attribute("v").set_value(s.c_str());
    else
        node.append_attribute("hex").set_value(toHex(s).c_str());
}

// A hex attribute takes precedence over v. A node with neither attribute fails rather than reading
// as empty text.
bool getText(pugi::xml_node node, std::string& out)
{
    if (pugi::xml_attribute hex = node.attribute("hex"))
        return fromHex(hex.value(), out);
    pugi::xml_attribute v = node.attribute("v");
    if (!v)
        return false;
    out = v.value();
    return true;
}

// With no format argument, to_chars writes the shortest text that parses back to the same value,
// including "inf" and "nan" for doubles, which from_chars accepts again. 64 bytes covers every
// type used here.
template <class T>
std::string numberText(T value)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

// The whole text must be the number.
template <class T>
bool parseNumber(const char* text, T& out)
{
    const char* end = text + std::strlen(text);
    T value{};
    const auto r = std::from_chars(text, end, value);
    if (r.ec != std::errc() || r.ptr != end || text == end)
        return false;
    out = value;
    return true;
}

// A missing attribute fails the same way as a malformed number.
bool parseNumberAttribute(pugi::xml_node node, const char* name, int& out)
{
    pugi::xml_attribute a = node.attribute(name);
    return a && parseNumber(a.value(), out);
}

}  // namespace

struct WXMessageCodec {
    // Whether the message nests deeper than unserialize reads back.
    static bool tooDeep(const WXMessageBase& m, int depth = 0)
    {
        // Counts with the same convention as readFields: the top message is depth 0 and each
        // nested message or list element adds 1, so anything tooDeep flags would be refused on
        // reading.
        if (depth > kMaxDepth)
            return true;
        // A message with no Fields object has no fields and is written with no field children.
        if (!m.m_fields)
            return false;
        for (const auto& entry : m.m_fields->values) {
            if (const auto* nested = std::get_if<WXMessageBase>(&entry.second)) {
                if (tooDeep(*nested, depth + 1))
                    return true;
            } else if (const auto* list = std::get_if<std::vector<WXMessageBase>>(&entry.second)) {
                for (const WXMessageBase& element : *list)
                    if (tooDeep(element, depth + 1))
                        return true;
            }
        }
        return false;
    }

    // std::map iteration writes fields in ascending id order. readFields accepts any order but
    // refuses a repeated id.
    static void write(pugi::xml_node parent, const WXMessageBase& m)
    {
        pugi::xml_node node = parent.append_child(kMessageElement);
        node.append_attribute("ns").set_value(m.m_namespace);
        node.append_attribute("msg").set_value(m.m_message);
        if (!m.m_fields)
            return;
        for (const auto& entry : m.m_fields->values) {
            pugi::xml_node f = node.append_child(kFieldElement);
            f.append_attribute("id").set_value(entry.first);
            f.append_attribute("t").set_value(kTypeNames[entry.second.index()]);
            writeValue(f, entry.second);
        }
    }

    static void writeValue(pugi::xml_node f, const WXValue& value)
    {
        switch (typeOf(value)) {
        case WXFieldType::Int32:
            f.append_attribute("v").set_value(numberText(std::get<int>(value)).c_str());
            break;
        case WXFieldType::Int64:
            f.append_attribute("v").set_value(numberText(std::get<long long>(value)).c_str());
            break;
        case WXFieldType::UInt64:
            f.append_attribute("v").set_value(numberText(std::get<unsigned long long>(value)).c_str());
            break;
        case WXFieldType::Bool:
            // Written as "1" or "0" because readValue accepts only these two texts for bool.
            f.append_attribute("v").set_value(std::get<bool>(value) ? "1" : "0");
            break;
        case WXFieldType::Double:
            f.append_attribute("v").set_value(numberText(std::get<double>(value)).c_str());
            break;
        case WXFieldType::String:
            putText(f, std::get<std::string>(value));
            break;
        case WXFieldType::Message:
            // The nested message becomes a full message element inside the field, read back by
            // readMessage.
            write(f, std::get<WXMessageBase>(value));
            break;
        case WXFieldType::MessageList:
            for (const WXMessageBase& m : std::get<std::vector<WXMessageBase>>(value))
                write(f, m);
            break;
        case WXFieldType::Int64List:
            for (long long v : std::get<std::vector<long long>>(value))
                f.append_child("i").append_attribute("v").set_value(numberText(v).c_str());
            break;
        case WXFieldType::StringList:
            for (const std::string& s : std::get<std::vector<std::string>>(value))
                putText(f.append_child("s"), s);
            break;
        // Not reachable, since typeOf adds 1 to the variant index and never yields None.
        case WXFieldType::None:
            break;
        }
    }

    // Reads the fields of a message element into out; on failure error says why.
    static bool readFields(pugi::xml_node node, WXMessageBase::Fields& out, int depth, std::string& error)
    {
        if (depth > kMaxDepth) {
            error = "Messages nested deeper than " + std::to_string(kMaxDepth);
            return false;
        }
        // pugixml's default parse drops whitespace-only text, so indented output from serialize
        // reads back. Comments are skipped, and any other text or element is refused.
        for (pugi::xml_node f = node.first_child(); f; f = f.next_sibling()) {
            if (f.type() == pugi::node_comment)
                continue;
            if (f.type() != pugi::node_element || std::strcmp(f.name(), kFieldElement) != 0) {
                // For a text node, name() is empty and value() holds the text, so the message
                // shows whichever part the node has.
                error = std::string("Unexpected content [") + f.name() + f.value() + "] in a message";
                return false;
            }
            int id = 0;
            if (!parseNumberAttribute(f, "id", id)) {
                error = std::string("Field with a missing or bad id [") + f.attribute("id").value() + "]";
                return false;
            }
            const std::string where = "Field [" + std::to_string(id) + "]: ";
            if (out.values.count(id) != 0) {
                error = where + "given twice";
                return false;
            }
            WXValue value;
            // Errors from readValue, and from any nested message it reads, get this field's id
            // prefixed. At each nesting level the id of the enclosing field is added in front.
            if (!readValue(f, value, depth, error)) {
                error = where + error;
                return false;
            }
            out.values.emplace(id, std::move(value));
        }
        return true;
    }

    // The nested fields are read at depth + 1. A message with no fields keeps a null m_fields,
    // matching how write treats it, and out is assigned only on success.
    static bool readMessage(pugi::xml_node node, WXMessageBase& out, int depth, std::string& error)
    {
        if (std::strcmp(node.name(), kMessageElement) != 0) {
            error = std::string("expected a message, found [") + node.name() + "]";
            return false;
        }
        int ns = 0;
        int msg = 0;
        if (!parseNumberAttribute(node, "ns", ns) || !parseNumberAttribute(node, "msg", msg)) {
            error = "nested message without valid numbers";
            return false;
        }
        WXMessageBase m(ns, msg);
        auto fields = std::make_unique<WXMessageBase::Fields>();
        if (!readFields(node, *fields, depth + 1, error))
            return false;
        if (!fields->values.empty())
            m.m_fields = std::move(fields);
        out = std::move(m);
        return true;
    }

    static bool readValue(pugi::xml_node f, WXValue& value, int depth, std::string& error)
    {
        // pugixml returns an empty string for a missing attribute. A missing t therefore reports
        // an unknown type, and a missing v fails the number parse.
        const char* type = f.attribute("t").value();
        const char* v = f.attribute("v").value();
        const auto bad = [&](const char* what) {
            error = std::string("bad ") + what + " value [" + v + "]";
            return false;
        };
        if (std::strcmp(type, "i32") == 0) {
            int x;
            if (!parseNumber(v, x))
                return bad("i32");
            value.emplace<int>(x);
        } else if (std::strcmp(type, "i64") == 0) {
            long long x;
            if (!parseNumber(v, x))
                return bad("i64");
            value.emplace<long long>(x);
        } else if (std::strcmp(type, "u64") == 0) {
            unsigned long long x;
            if (!parseNumber(v, x))
                return bad("u64");
            value.emplace<unsigned long long>(x);
        } else if (std::strcmp(type, "bool") == 0) {
            if (std::strcmp(v, "0") != 0 && std::strcmp(v, "1") != 0)
                return bad("bool");
            // Only "0" or "1" reach this line, so the first character decides.
            value.emplace<bool>(v[0] == '1');
        } else if (std::strcmp(type, "dbl") == 0) {
            double x;
            if (!parseNumber(v, x))
                return bad("dbl");
            value.emplace<double>(x);
        } else if (std::strcmp(type, "str") == 0) {
            std::string s;
            if (!getText(f, s)) {
                error = "text without a readable value";
                return false;
            }
            value.emplace<std::string>(std::move(s));
        } else if (std::strcmp(type, "msg") == 0) {
            pugi::xml_node child = f.child(kMessageElement);
            // Exactly one message element must be present: no message, or a second one, is an
            // error.
            if (!child || child.next_sibling(kMessageElement)) {
                error = "a message field holds exactly one message";
                return false;
            }
            WXMessageBase m(0, 0);
            if (!readMessage(child, m, depth, error))
                return false;
            value.emplace<WXMessageBase>(std::move(m));
        } else if (std::strcmp(type, "msglist") == 0) {
            std::vector<WXMessageBase> list;
            for (pugi::xml_node child = f.first_child(); child; child = child.next_sibling()) {
                if (child.type() == pugi::node_comment)
                    continue;
                WXMessageBase m(0, 0);
                // Text or other non-element content fails with a generic message unless
                // readMessage has already set a more specific error.
                if (child.type() != pugi::node_element || !readMessage(child, m, depth, error)) {
                    if (error.empty())
                        error = "unexpected content in a message list";
                    return false;
                }
                list.push_back(std::move(m));
            }
            value.emplace<std::vector<WXMessageBase>>(std::move(list));
        } else if (std::strcmp(type, "i64list") == 0) {
            std::vector<long long> list;
            for (pugi::xml_node child = f.first_child(); child; child = child.next_sibling()) {
                long long x;
                if (child.type() == pugi::node_comment)
                    continue;
                // A non-element child has an empty name, so it fails the name test as well.
                if (std::strcmp(child.name(), "i") != 0 || !parseNumber(child.attribute("v").value(), x)) {
                    error = std::string("bad number list entry [") + child.attribute("v").value() + "]";
                    return false;
                }
                list.push_back(x);
            }
            value.emplace<std::vector<long long>>(std::move(list));
        } else if (std::strcmp(type, "strlist") == 0) {
            std::vector<std::string> list;
            for (pugi::xml_node child = f.first_child(); child; child = child.next_sibling()) {
                std::string s;
                if (child.type() == pugi::node_comment)
                    continue;
                if (std::strcmp(child.name(), "s") != 0 || !getText(child, s)) {
                    error = "bad text list entry";
                    return false;
                }
                list.push_back(std::move(s));
            }
            value.emplace<std::vector<std::string>>(std::move(list));
        } else {
            error = std::string("unknown field type [") + type + "]";
            return false;
        }
        return true;
    }
};

// Refuses before writing anything, so on failure text is left unchanged.
int WXMessageBase::serialize(std::string& text, bool pretty) const
{
    // A text that unserialize would refuse is not written at all.
    if (WXMessageCodec::tooDeep(*this))
        return WXMSG_ERR_BAD_FIELD;
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version").set_value("1.0");
    decl.append_attribute("encoding").set_value("UTF-8");
    WXMessageCodec::write(doc, *this);
    std::ostringstream out;
    // pretty indents with two spaces per level; otherwise everything is written on one line with
    // no added whitespace.
    doc.save(out, "  ", pretty ? pugi::format_indent : pugi::format_raw, pugi::encoding_utf8);
    text = out.str();
    return WXMSG_OK;
}

// The status is ignored, so a message that is too deep yields an empty string.
std::string WXMessageBase::serialize() const
{
    std::string text;
    serialize(text, false);
    return text;
}

int WXMessageBase::unserialize(const char* text, std::string* error)
{
    if (text == nullptr) {
        if (error != nullptr)
            *error = "No text to read a message from";
        return WXMSG_ERR_MALFORMED;
    }
    return unserialize(std::string(text), error);
}

int WXMessageBase::unserialize(const std::string& text, std::string* error)
{
    const auto fail = [error](int code, const std::string& why) {
        if (error != nullptr)
            *error = why;
        return code;
    };

    pugi::xml_document doc;
    // The text is always decoded as UTF-8, whatever its declaration says.
    const pugi::xml_parse_result parsed =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
        return fail(WXMSG_ERR_MALFORMED, std::string("Malformed XML: ") + parsed.description() + " at offset " +
                                             std::to_string(parsed.offset));

    pugi::xml_node root;
    // At top level, comments, processing instructions and the declaration are allowed. Text, CDATA
    // and a second element are refused.
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element) {
            if (root)
                return fail(WXMSG_ERR_NOT_A_MESSAGE, "More than one top-level element");
            root = n;
        } else if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
            return fail(WXMSG_ERR_NOT_A_MESSAGE, "Text outside the message element");
        }
    }
    // With no root, pugixml gives an empty name for the null node, so the message reads "found
    // <>".
    if (!root || std::strcmp(root.name(), kMessageElement) != 0)
        return fail(WXMSG_ERR_NOT_A_MESSAGE,
                    std::string("Expected a <") + kMessageElement + "> element, found <" + root.name() + ">");

    int ns = 0;
    int msg = 0;
    if (!parseNumberAttribute(root, "ns", ns) || !parseNumberAttribute(root, "msg", msg))
        return fail(WXMSG_ERR_NOT_A_MESSAGE, "Message element without valid namespace and message numbers");
    // The text must describe this very message type; it never changes this object's namespace or
    // message number.
    if (ns != m_namespace || msg != m_message)
        return fail(WXMSG_ERR_WRONG_MESSAGE, "Expected message " + std::to_string(m_namespace) + "/" +
                                                 std::to_string(m_message) + ", found " + std::to_string(ns) +
                                                 "/" + std::to_string(msg));

    // Fields are read into a fresh object, so on any failure this message keeps its previous
    // fields; they are swapped in only at the end.
    auto parsedFields = std::make_unique<Fields>();
    std::string why;
    if (!WXMessageCodec::readFields(root, *parsedFields, 0, why))
        return fail(WXMSG_ERR_BAD_FIELD, why);
    if (parsedFields->values.empty())
        parsedFields.reset();
    m_fields = std::move(parsedFields);
    return WXMSG_OK;
}

