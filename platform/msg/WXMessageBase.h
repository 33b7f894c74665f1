#pragma once
// Tagged messages exchanged between the system's services: a namespace
// number, a message number and typed fields addressed by numeric field id.
// A message is written to one XML text by serialize and read back by
// unserialize.
#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// Results of unserialize (serialize cannot fail and returns WXMSG_OK).
enum WXMessageResult : int {
    WXMSG_OK = 0,
    WXMSG_ERR_MALFORMED = 1,      // not well-formed XML, or no text at all
    WXMSG_ERR_NOT_A_MESSAGE = 2,  // XML, but not a serialized message
    WXMSG_ERR_WRONG_MESSAGE = 3,  // a message of other namespace/message numbers
    WXMSG_ERR_BAD_FIELD = 4,      // a field whose id, type or value cannot be read
};

enum class WXFieldType {
    None,
    Int32,
    Int64,
    UInt64,
    Bool,
    Double,
    String,
    Message,
    MessageList,
    Int64List,
    StringList,
};

class WXMessageBase {
public:
    // tagName names the class in logs; it must outlive the message (a literal).
    WXMessageBase(int namespaceNumber, int messageNumber, const char* tagName = nullptr);
    WXMessageBase(const WXMessageBase& other);
    WXMessageBase(WXMessageBase&& other) noexcept;
    WXMessageBase& operator=(const WXMessageBase& other);
    WXMessageBase& operator=(WXMessageBase&& other) noexcept;
    virtual ~WXMessageBase();

    // The library needs no set-up; kept for callers that ask.
    static int Initialize() { return 0; }

    // The display name of a value of one of the message definitions' enums
    // (for example "SyncStatusType"); the number as text for a value or an
    // enum the definitions do not name.
    static std::string getEnumString(const std::string& enumName, int value);

    int getNamespaceNumber() const { return m_namespace; }
    int getMessageNumber() const { return m_message; }
    std::string getTagName() const;

    bool has(int id) const;
    WXFieldType fieldType(int id) const;
    bool remove(int id);
    void clear();
    size_t fieldCount() const;
    std::vector<int> fieldIds() const;

    // Typed fields. A setter replaces whatever the field held; a getter of a
    // field that is absent, or holds another type, returns the default.
    void setInt(int id, int value);
    int getInt(int id, int defaultValue = 0) const;
    void setInt64(int id, long long value);
    long long getInt64(int id, long long defaultValue = 0) const;
    void setUInt64(int id, unsigned long long value);
    unsigned long long getUInt64(int id, unsigned long long defaultValue = 0) const;
    void setBool(int id, bool value);
    bool getBool(int id, bool defaultValue = false) const;
    void setDouble(int id, double value);
    double getDouble(int id, double defaultValue = 0.0) const;
    void setString(int id, const std::string& value);
    std::string getString(int id, const std::string& defaultValue = std::string()) const;
    void setInt64List(int id, const std::vector<long long>& values);
    std::vector<long long> getInt64List(int id) const;
    void setStringList(int id, const std::vector<std::string>& values);
    std::vector<std::string> getStringList(int id) const;

    // Nested messages keep their own namespace and message numbers.
    void setMessage(int id, const WXMessageBase& message);
    // Copies the nested message into out; false (out untouched) when absent.
    bool getMessage(int id, WXMessageBase& out) const;
    // The nested message itself, or null; valid until this field changes.
    const WXMessageBase* findMessage(int id) const;
    WXMessageBase* findMessage(int id);
    // The nested message, made empty with the given numbers when the field
    // does not hold one; valid until this field changes.
    WXMessageBase& getOrCreateMessage(int id, int namespaceNumber, int messageNumber);

    void setMessageList(int id, const std::vector<WXMessageBase>& messages);
    template <class T>
    void setMessageList(int id, const std::vector<T>& messages)
    {
        static_assert(std::is_base_of<WXMessageBase, T>::value, "a list of messages");
        setMessageList(id, std::vector<WXMessageBase>(messages.begin(), messages.end()));
    }
    // Appends to the list, making the field a list when it is not one.
    void addToMessageList(int id, const WXMessageBase& message);
    std::vector<WXMessageBase> getMessageList(int id) const;
    template <class T>
    std::vector<T> getMessageListAs(int id) const
    {
        static_assert(std::is_base_of<WXMessageBase, T>::value, "a list of messages");
        std::vector<T> out;
        for (const WXMessageBase& m : getMessageList(id)) {
            out.emplace_back();
            static_cast<WXMessageBase&>(out.back()) = m;
        }
        return out;
    }
    size_t messageListSize(int id) const;

    // Returns WXMSG_OK; pretty indents the text for people to read.
    int serialize(std::string& text, bool pretty = false) const;
    std::string serialize() const;
    // Fills the message from a text serialize wrote. On failure returns a
    // WXMessageResult other than WXMSG_OK, puts the reason into *error when
    // given and leaves the message as it was.
    int unserialize(const std::string& text, std::string* error = nullptr);
    int unserialize(const char* text, std::string* error = nullptr);

    // Same numbers and the same fields, compared deeply.
    bool operator==(const WXMessageBase& other) const;
    bool operator!=(const WXMessageBase& other) const { return !(*this == other); }

private:
    friend struct WXMessageCodec;
    struct Fields;
    Fields& fields();

    int m_namespace;
    int m_message;
    const char* m_tagName;
    std::unique_ptr<Fields> m_fields;  // null when there is no field
};
