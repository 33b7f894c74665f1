#pragma once
// Platform events: typed event arguments, the event object that is also an
// object's log context, and the message container that carries a message id
// with its arguments back to a caller.
#include <memory>
#include <string>
#include <vector>

#include "platform/log/EvDebug.h"

// Argument type codes.
constexpr int EV_ARG_TYPE_LONGLONG = 9;  // 64-bit signed, little-endian bytes
constexpr int EV_ARG_TYPE_TEXT = 11;     // zero-terminated text, terminator kept

// The value whose in-memory bytes are v in little-endian order.
long long littleEndianLongLong(long long v);

// A chain of typed arguments. The object a caller holds is the head of the
// chain and holds no argument itself; each argument is a further node reached
// through First() and GetNext(), read-only, with its own copy of the bytes.
class ArgumentInfo {
public:
    ArgumentInfo();
    ArgumentInfo(const ArgumentInfo& other);
    ArgumentInfo& operator=(const ArgumentInfo& other);
    ArgumentInfo(ArgumentInfo&& other) noexcept;
    ArgumentInfo& operator=(ArgumentInfo&& other) noexcept;
    ~ArgumentInfo();

    // The size comes from the type: a text up to and with its terminator,
    // 8 bytes for type 9. Other types carry no bytes; use the sized form.
    // A null text is taken as the empty text.
    void AddArgument(const void* data, int type);
    void AddArgument(const void* data, int type, long long size);
    void Clear();
    ArgumentInfo& operator<<(const char* text);

    // On the head: the number of arguments in the chain.
    int NoOfArgs() const;
    const ArgumentInfo* First() const { return m_next.get(); }
    // The argument at index (from 0), or null.
    const ArgumentInfo* Argument(int index) const;

    // On an argument node.
    int GetType() const { return m_type; }
    long long GetSize() const { return static_cast<long long>(m_value.size()); }
    const unsigned char* GetValue() const { return m_value.data(); }
    const ArgumentInfo* GetNext() const { return m_next.get(); }
    // A text argument without its terminator.
    std::string GetText() const;
    // A type-9 argument's value in host order; 0 when the size is not 8.
    long long GetLongLong() const;

private:
    void append(int type, const void* data, size_t size);

    int m_type = 0;
    std::vector<unsigned char> m_value;
    std::unique_ptr<ArgumentInfo> m_next;
    ArgumentInfo* m_tail = nullptr;  // on the head: the last argument, null when none
};

// Size of the buffer formatArgument writes into, terminator included.
constexpr size_t EV_FORMATTED_ARGUMENT_SIZE = 1024;

// Writes the text form of one argument node into out (at least
// EV_FORMATTED_ARGUMENT_SIZE bytes), cut to fit and always terminated:
// texts as they are, type 9 as a decimal, other types as hex bytes.
// The flag is accepted for the platform's signature and not used.
void formatArgument(const ArgumentInfo* argument, char* out, bool flag);
std::string formatArgument(const ArgumentInfo* argument);

enum class EvSeverity { Critical, Major, Minor };
const char* evSeverityName(EvSeverity severity);

// An event as raised, kept by EvEventRecorder.
struct EvRecordedEvent {
    EvSeverity severity = EvSeverity::Minor;
    unsigned int id = 0;
    long long jobId = 0;
    long long argument = 0;
    ArgumentInfo arguments;
};

// Process-wide record of the latest raised events, oldest first.
class EvEventRecorder {
public:
    static constexpr size_t kCapacity = 1024;
    static std::vector<EvRecordedEvent> events();
    static void clear();
};

// Receives the events raised on an event object that was given it.
using EvEventCallback = void (*)(const EvRecordedEvent& event);

// What an event object was initialised with: the kind of raiser, the id of
// the component its events come from, flags, a receiver (may be null) and a
// name. All 0, null and empty until initialize.
struct EvEventContext {
    int kind = 0;
    unsigned int componentId = 0;
    int flags = 0;
    EvEventCallback callback = nullptr;
    std::string name;
};

// An object's log context and event raiser. Arguments appended with << or
// addArgument wait, per calling thread, until the next event takes them, so
// threads sharing one event object do not mix their arguments.
class EvEvent : public EvDebug {
public:
    EvEvent();
    EvEvent(const EvEvent& other);
    EvEvent& operator=(const EvEvent& other);
    ~EvEvent();

    EvEvent& operator<<(const char* text);
    EvEvent& operator<<(long long value);
    void addArgument(const void* data, int type);
    void addArgument(const void* data, int type, long long size);

    // Records the event with this thread's pending arguments, writes one log
    // line and clears those arguments.
    void CriticalEvent(unsigned int id, long long jobId = 0, long long argument = 0);
    void MajorEvent(unsigned int id, long long jobId = 0, long long argument = 0);
    void MinorEvent(unsigned int id, long long jobId = 0, long long argument = 0);

    // Replaces the context; every later event goes to the callback too (when
    // given). The pending arguments stay. 0.
    int initialize(int kind, unsigned int componentId, int flags, EvEventCallback callback, const char* name);
    EvEventContext context() const;

    // This thread's arguments waiting for the next event.
    ArgumentInfo pendingArguments() const;
    void clearArguments();

private:
    struct State;
    void raise(EvSeverity severity, unsigned int id, long long jobId, long long argument);
    std::unique_ptr<State> m_state;
};

// Message types a container carries.
enum EvMessageType : int {
    EV_MESSAGE_TYPE_NONE = 0,
    EV_MESSAGE_TYPE_VALIDATION = 300,
    EV_MESSAGE_TYPE_OPERATION_WINDOW = 600,
};

// Ids of the four entities a message concerns.
struct EvMessageEntities {
    EvMessageEntities() { Clear(); }
    void Clear()
    {
        for (int& e : entity)
            e = 0;
    }
    int entity[4];
};

class EvMessageContainer {
public:
    EvMessageContainer() { Clear(); }

    void Clear()
    {
        m_arguments.Clear();
        m_messageId = 0;
        m_messageType = EV_MESSAGE_TYPE_NONE;
        m_entities.Clear();
    }
    // With clearArguments the arguments of an earlier message go; type and entities stay.
    void SetMessageID(int id, bool clearArguments)
    {
        m_messageId = id;
        if (clearArguments)
            m_arguments.Clear();
    }
    void SetMessageType(EvMessageType type) { m_messageType = type; }
    // Catalogue types are often given as plain numbers.
    void SetMessageType(int type) { m_messageType = static_cast<EvMessageType>(type); }
    int GetMessageID() const { return m_messageId; }
    EvMessageType GetMessageType() const { return m_messageType; }
    ArgumentInfo* GetArguments() { return &m_arguments; }
    const ArgumentInfo* GetArguments() const { return &m_arguments; }
    EvMessageEntities& GetEntities() { return m_entities; }
    const EvMessageEntities& GetEntities() const { return m_entities; }

    EvMessageContainer& operator<<(const char* text)
    {
        m_arguments.AddArgument(text, EV_ARG_TYPE_TEXT);
        return *this;
    }

private:
    ArgumentInfo m_arguments;
    int m_messageId;
    EvMessageType m_messageType;
    EvMessageEntities m_entities;
};
