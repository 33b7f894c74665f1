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

// Results of unserialize and serialize (serialize fails only for a message
// nested deeper than unserialize reads, with WXMSG_ERR_BAD_FIELD).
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

    // ---- generic member access ----
    // A member is addressed by its member id (its position in the message).
    // The value index, class key and member key name it to the message
    // definitions; the value is found by the member id alone, so they are
    // accepted as the callers pass them.
    bool isSet(int memberId, unsigned long classKey = 0, unsigned long memberKey = 0) const;
    // Any integer or bool member as 64 bits; 0 when not set.
    long long getint64(int memberId, unsigned long classKey = 0, unsigned long memberKey = 0) const;
    void setint64(int memberId, int index, long long value, unsigned long classKey = 0,
                  unsigned long memberKey = 0);
    std::string getstring(int memberId, int index, unsigned long classKey = 0, unsigned long memberKey = 0) const;
    void setstring(int memberId, int index, const std::string& value, unsigned long classKey = 0,
                   unsigned long memberKey = 0);
    std::vector<std::string> getliststring(int memberId, int index, unsigned long classKey = 0,
                                           unsigned long memberKey = 0) const;
    void setliststring(int memberId, int index, const std::vector<std::string>& values,
                       unsigned long classKey = 0, unsigned long memberKey = 0);
    void setlistint(int memberId, int index, const std::vector<long long>& values, unsigned long classKey = 0,
                    unsigned long memberKey = 0);
    // The nested messages of a list member, in list order (empty when not set).
    std::vector<WXMessageBase> getlistobject(int memberId, int index, unsigned long classKey = 0,
                                             unsigned long memberKey = 0) const;
    void setlistobject(int memberId, int index, const std::vector<WXMessageBase>& values,
                       unsigned long classKey = 0, unsigned long memberKey = 0);
    // The nested message of a member. When it is not set: with create, an
    // empty message of (namespaceNumber, messageNumber) is made in it;
    // without create, null. markSet is accepted as callers pass it. Valid
    // until the member changes.
    WXMessageBase* getObjectAccessor(bool create, bool markSet, int memberId, int index, unsigned long classKey,
                                     unsigned long memberKey, int namespaceNumber, int messageNumber);
    void setObjectAccessor(int memberId, int index, const WXMessageBase& value, unsigned long classKey = 0,
                           unsigned long memberKey = 0);
    // With false, the member of that name (registered for this message's
    // numbers) no longer counts as set and is not serialised. With true, or
    // for a name not registered, nothing changes. 0, or WXMSG_ERR_BAD_FIELD
    // for an unknown name.
    int setMemberTestBit(const char* name, bool set);
    // Names a member of the messages of (namespaceNumber, messageNumber).
    static void registerMemberName(int namespaceNumber, int messageNumber, const std::string& name, int memberId);

    // Returns WXMSG_OK, or WXMSG_ERR_BAD_FIELD with text untouched for a
    // message that unserialize could not read back (nested too deep); pretty
    // indents the text for people to read.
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
