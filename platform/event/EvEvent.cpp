/*
 * Builds typed event arguments as a singly linked chain. Its head holds no argument and keeps a
 * tail pointer, so appending does not walk the chain. Each EvEvent keeps the arguments appended by
 * each thread apart, under one mutex. Raising takes the calling thread's arguments and hands the
 * event to the context's callback outside that lock. When debugging is enabled it then writes one
 * log line, and finally it appends the event to a process-wide recorder that drops the oldest
 * events beyond its capacity. Long long arguments are stored as little-endian bytes and turned
 * back into host order by the same function when read.
 */
#include "platform/event/EvEvent.h"

#include <atomic>
#include <cstdint>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

// The swap runs only on big-endian hosts and is its own inverse, so one function serves both
// storing and reading; on little-endian hosts v comes back unchanged.
long long littleEndianLongLong(long long v)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return static_cast<long long>(__builtin_bswap64(static_cast<unsigned long long>(v)));
#else
    return v;
#endif
}

// ---- ArgumentInfo ----

ArgumentInfo::ArgumentInfo() = default;

// Each node is appended afresh, so the copy owns new nodes and its own tail pointer; copying
// m_tail would point into the other object's chain.
ArgumentInfo::ArgumentInfo(const ArgumentInfo& other) : m_type(other.m_type), m_value(other.m_value)
{
    for (const ArgumentInfo* a = other.m_next.get(); a != nullptr; a = a->m_next.get())
        append(a->m_type, a->m_value.data(), a->m_value.size());
}

ArgumentInfo::ArgumentInfo(ArgumentInfo&& other) noexcept
    : m_type(other.m_type), m_value(std::move(other.m_value)), m_next(std::move(other.m_next)), m_tail(other.m_tail)
{
    // Nulling the tail leaves the moved-from object a valid empty head, since its m_next was
    // taken.
    other.m_tail = nullptr;
}

ArgumentInfo& ArgumentInfo::operator=(const ArgumentInfo& other)
{
    if (this != &other) {
        // The copy is built first, so a throw while copying leaves *this unchanged.
        ArgumentInfo copy(other);
        *this = std::move(copy);
    }
    return *this;
}

ArgumentInfo& ArgumentInfo::operator=(ArgumentInfo&& other) noexcept
{
    if (this != &other) {
        // The object's own chain is freed node by node before the other chain is taken over.
        Clear();
        m_type = other.m_type;
        m_value = std::move(other.m_value);
        m_next = std::move(other.m_next);
        m_tail = other.m_tail;
        other.m_tail = nullptr;
    }
    return *this;
}

// Unlinks node by node so that a long chain does not recurse.
ArgumentInfo::~ArgumentInfo() { Clear(); }

void ArgumentInfo::Clear()
{
    // Each step moves a node's successor into node, destroying the previous node after its m_next
    // has been emptied, so destruction never nests more than one level. The head's own type and
    // bytes are not touched.
    std::unique_ptr<ArgumentInfo> node = std::move(m_next);
    m_tail = nullptr;
    while (node)
        node = std::move(node->m_next);
}

void ArgumentInfo::append(int type, const void* data, size_t size)
{
    // An empty head (tail null) appends directly to itself.
    ArgumentInfo* last = m_tail != nullptr ? m_tail : this;
    last->m_next = std::make_unique<ArgumentInfo>();
    ArgumentInfo* node = last->m_next.get();
    m_tail = node;
    node->m_type = type;
    if (size > 0) {
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        node->m_value.assign(bytes, bytes + size);
    }
}

void ArgumentInfo::AddArgument(const void* data, int type)
{
    if (type == EV_ARG_TYPE_TEXT) {
        const char* text = data != nullptr ? static_cast<const char*>(data) : "";
        // A text keeps its terminator: "ab" is stored as 3 bytes, and a null text as the single
        // byte 0.
        append(type, text, std::strlen(text) + 1);
    } else if (type == EV_ARG_TYPE_LONGLONG && data != nullptr) {
        // A type-9 argument with null data falls to the last branch with no bytes, which
        // GetLongLong reads as 0.
        append(type, data, sizeof(long long));
    } else {
        append(type, nullptr, 0);
    }
}

void ArgumentInfo::AddArgument(const void* data, int type, long long size)
{
    // Copies exactly size bytes whatever the type. Null data or a size of 0 or less gives an
    // argument without bytes.
    append(type, data, data != nullptr && size > 0 ? static_cast<size_t>(size) : 0);
}

ArgumentInfo& ArgumentInfo::operator<<(const char* text)
{
    AddArgument(text, EV_ARG_TYPE_TEXT);
    return *this;
}

int ArgumentInfo::NoOfArgs() const
{
    int n = 0;
    for (const ArgumentInfo* a = m_next.get(); a != nullptr; a = a->m_next.get())
        ++n;
    return n;
}

const ArgumentInfo* ArgumentInfo::Argument(int index) const
{
    const ArgumentInfo* a = m_next.get();
    for (int i = 0; a != nullptr && i < index; ++i)
        a = a->m_next.get();
    // An index past the end gives null through the walk; a negative index gives null here.
    return index < 0 ? nullptr : a;
}

std::string ArgumentInfo::GetText() const
{
    // Bytes up to the first terminator; a sized argument need not have one.
    const char* begin = reinterpret_cast<const char*>(m_value.data());
    // The search is bounded by the size, so a sized text without a terminator is read whole; the
    // bytes "ab\0" give "ab".
    const void* nul = std::memchr(begin, '\0', m_value.size());
    const size_t n = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - begin) : m_value.size();
    return std::string(begin, n);
}

long long ArgumentInfo::GetLongLong() const
{
    // memcpy reads the 8 bytes without needing them to be aligned.
    if (m_value.size() != sizeof(long long))
        return 0;
    long long v;
    std::memcpy(&v, m_value.data(), sizeof v);
    return littleEndianLongLong(v);
}

std::string formatArgument(const ArgumentInfo* argument)
{
    if (argument == nullptr)
        return std::string();
    if (argument->GetType() == EV_ARG_TYPE_TEXT)
        return argument->GetText();
    if (argument->GetType() == EV_ARG_TYPE_LONGLONG && argument->GetSize() == 8)
        return std::to_string(argument->GetLongLong());
    // Any other argument becomes hex of its bytes: {0x0A, 0xFF} gives "0x0aff" and no bytes give
    // "0x". A type-9 argument whose size is not 8 also lands here.
    std::string hex = "0x";
    static const char digits[] = "0123456789abcdef";
    for (long long i = 0; i < argument->GetSize(); ++i) {
        const unsigned char b = argument->GetValue()[i];
        hex += digits[b >> 4];
        hex += digits[b & 0xF];
    }
    return hex;
}

void formatArgument(const ArgumentInfo* argument, char* out, bool)
{
    if (out == nullptr)
        return;
    const std::string text = formatArgument(argument);
    // At most 1023 bytes are copied, leaving room for the terminator.
    const size_t n = text.size() < EV_FORMATTED_ARGUMENT_SIZE - 1 ? text.size() : EV_FORMATTED_ARGUMENT_SIZE - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// ---- recorder ----

const char* evSeverityName(EvSeverity severity)
{
    switch (severity) {
    case EvSeverity::Critical: return "critical";
    case EvSeverity::Major: return "major";
    case EvSeverity::Minor: return "minor";
    }
    return "unknown";
}

namespace {

// Shared by every EvEvent and guarded by its own mutex.
struct Recorder {
    std::mutex mutex;
    std::deque<EvRecordedEvent> events;
};

// Never destroyed: events may be raised by objects destroyed at exit.
Recorder& recorder()
{
    static Recorder* r = new Recorder;
    return *r;
}

}  // namespace

std::vector<EvRecordedEvent> EvEventRecorder::events()
{
    Recorder& r = recorder();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The events are copied under the lock, so the caller gets a snapshot that later raises do not
    // change.
    return std::vector<EvRecordedEvent>(r.events.begin(), r.events.end());
}

void EvEventRecorder::clear()
{
    Recorder& r = recorder();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.events.clear();
}

// ---- EvEvent ----

namespace {
// A thread's token is never reused, unlike its id, so a later thread cannot
// pick up arguments an ended thread appended and never raised.
uint64_t threadToken()
{
    static std::atomic<uint64_t> next{1};
    // Taken once per thread on its first call. Relaxed ordering is enough because only uniqueness
    // is needed, and counting starts at 1.
    thread_local const uint64_t token = next.fetch_add(1, std::memory_order_relaxed);
    return token;
}
} // namespace

struct EvEvent::State {
    mutable std::mutex mutex;
    // Pending arguments per thread; an entry goes when its event is raised.
    std::vector<std::pair<uint64_t, ArgumentInfo>> pending;
    EvEventContext context;

    // A linear search; the first append from a thread creates that thread's entry.
    ArgumentInfo& forThisThread()
    {
        const uint64_t me = threadToken();
        for (auto& p : pending)
            if (p.first == me)
                return p.second;
        pending.emplace_back(me, ArgumentInfo());
        return pending.back().second;
    }

    // Removes the thread's entry so the vector holds only threads with unraised arguments; a
    // thread without one gets an empty chain.
    ArgumentInfo takeForThisThread()
    {
        const uint64_t me = threadToken();
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if (it->first == me) {
                ArgumentInfo args(std::move(it->second));
                pending.erase(it);
                return args;
            }
        }
        return ArgumentInfo();
    }
};

EvEvent::EvEvent() : m_state(std::make_unique<State>()) {}

// The copy takes every thread's pending arguments, keyed by the same tokens, and gets a mutex of
// its own.
EvEvent::EvEvent(const EvEvent& other) : EvDebug(other), m_state(std::make_unique<State>())
{
    std::lock_guard<std::mutex> lock(other.m_state->mutex);
    m_state->pending = other.m_state->pending;
    m_state->context = other.m_state->context;
}

EvEvent& EvEvent::operator=(const EvEvent& other)
{
    if (this != &other) {
        std::vector<std::pair<uint64_t, ArgumentInfo>> copy;
        EvEventContext context;
        {
            // The other object's lock is released before this object's lock is taken, so two
            // objects assigning to each other at once never hold both locks.
            std::lock_guard<std::mutex> lock(other.m_state->mutex);
            copy = other.m_state->pending;
            context = other.m_state->context;
        }
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->pending.swap(copy);
        m_state->context = std::move(context);
    }
    return *this;
}

EvEvent::~EvEvent() = default;

int EvEvent::initialize(int kind, unsigned int componentId, int flags, EvEventCallback callback, const char* name)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // A null name is stored as empty.
    m_state->context = EvEventContext{kind, componentId, flags, callback, name ? name : ""};
    return 0;
}

EvEventContext EvEvent::context() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->context;
}

EvEvent& EvEvent::operator<<(const char* text)
{
    addArgument(text, EV_ARG_TYPE_TEXT);
    return *this;
}

EvEvent& EvEvent::operator<<(long long value)
{
    // Stored as little-endian bytes; on a big-endian host the least significant byte comes first.
    long long copy = littleEndianLongLong(value);
    addArgument(&copy, EV_ARG_TYPE_LONGLONG);
    return *this;
}

void EvEvent::addArgument(const void* data, int type)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->forThisThread().AddArgument(data, type);
}

void EvEvent::addArgument(const void* data, int type, long long size)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->forThisThread().AddArgument(data, type, size);
}

ArgumentInfo EvEvent::pendingArguments() const
{
    const uint64_t me = threadToken();
    std::lock_guard<std::mutex> lock(m_state->mutex);
    for (const auto& p : m_state->pending)
        if (p.first == me)
            return p.second;
    return ArgumentInfo();
}

void EvEvent::clearArguments()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // The taken chain is discarded.
    m_state->takeForThisThread();
}

void EvEvent::CriticalEvent(unsigned int id, long long jobId, long long argument)
{
    raise(EvSeverity::Critical, id, jobId, argument);
}

void EvEvent::MajorEvent(unsigned int id, long long jobId, long long argument)
{
    raise(EvSeverity::Major, id, jobId, argument);
}

void EvEvent::MinorEvent(unsigned int id, long long jobId, long long argument)
{
    raise(EvSeverity::Minor, id, jobId, argument);
}

void EvEvent::raise(EvSeverity severity, unsigned int id, long long jobId, long long argument)
{
    EvRecordedEvent event;
    event.severity = severity;
    event.id = id;
    event.jobId = jobId;
    event.argument = argument;
    EvEventCallback callback = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        // Only the callback pointer is read under the lock; the call happens after it is released,
        // so a callback can append to or raise on this same object without deadlock.
        event.arguments = m_state->takeForThisThread();
        callback = m_state->context.callback;
    }
    if (callback)
        callback(event);

    // For id 42, argument 7 and the arguments "disk" and 5, the line reads "Raised major event
    // [0x0000002A], argument [7], arguments: [disk] [5]"; with no arguments it ends in "arguments:
    // none".
    if (EvDebug::isEnabled(0)) {
        std::string args;
        for (const ArgumentInfo* a = event.arguments.First(); a != nullptr; a = a->GetNext())
            args += " [" + formatArgument(a) + "]";
        DebugJob(0, "Event     ", jobId, "Raised %s event [0x%08X], argument [%lld], arguments:%s",
                 evSeverityName(severity), id, argument, args.empty() ? " none" : args.c_str());
    }

    Recorder& r = recorder();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.events.push_back(std::move(event));
    // The 1025th event pushes out the oldest, so at most kCapacity are kept.
    while (r.events.size() > EvEventRecorder::kCapacity)
        r.events.pop_front();
}
