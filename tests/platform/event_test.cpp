/*
 * Tests the event argument list, the raising of events and the message container. Values appended
 * to an EvEvent or ArgumentInfo with << become typed entries holding their own bytes, and
 * formatArgument turns each entry into text. Raising an event at a severity records it in
 * EvEventRecorder with its pending arguments, logs one line and empties the pending list.
 * EvEventRecorder is shared by the whole process, so each test that reads it clears it first. The
 * helpers flatten a list into raw bytes or formatted texts so that whole lists can be compared at
 * once.
 */
#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/event/EvEvent.h"
#include "platform/log/EvLogCapture.h"

#include <gtest/gtest.h>

namespace {

// Copies exactly GetSize bytes from GetValue, so an entry of size zero gives an empty vector.
std::vector<unsigned char> bytesOf(const ArgumentInfo* a)
{
    return std::vector<unsigned char>(a->GetValue(), a->GetValue() + a->GetSize());
}

// Walks from First through GetNext until null, so the texts come out in the order they were
// appended.
std::vector<std::string> textsOf(const ArgumentInfo& list)
{
    std::vector<std::string> out;
    for (const ArgumentInfo* a = list.First(); a != nullptr; a = a->GetNext())
        out.push_back(formatArgument(a));
    return out;
}

}  // namespace

TEST(EventArguments, LongLongIsEightLittleEndianBytesOfType9)
{
    struct Case { long long value; std::vector<unsigned char> bytes; };
    // Each case pins the byte order: 0x0102030405060708 is stored lowest byte first as 08 07 … 01.
    // LLONG_MIN has only its sign bit set, which lands as 0x80 in the last byte, and -1 is eight
    // 0xFF bytes.
    const Case cases[] = {
        {-1, std::vector<unsigned char>(8, 0xFF)},
        {0x0102030405060708LL, {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
        {LLONG_MIN, {0, 0, 0, 0, 0, 0, 0, 0x80}},
        {0, std::vector<unsigned char>(8, 0)},
    };
    for (const Case& c : cases) {
        EvEvent ev;
        ev << c.value;
        const ArgumentInfo args = ev.pendingArguments();
        ASSERT_EQ(1, args.NoOfArgs());
        const ArgumentInfo* a = args.First();
        EXPECT_EQ(EV_ARG_TYPE_LONGLONG, a->GetType());
        EXPECT_EQ(8, a->GetSize());
        EXPECT_EQ(c.bytes, bytesOf(a)) << c.value;
        // GetLongLong reads the stored bytes back, so every case, including both extremes, must
        // come back unchanged.
        EXPECT_EQ(c.value, a->GetLongLong());
    }
}

TEST(EventArguments, TextKeepsItsTerminatorAndArgumentsStayInOrder)
{
    EvEvent ev;
    ev << "JMJobInfo" << 42LL << "" << static_cast<const char*>(nullptr);
    const ArgumentInfo args = ev.pendingArguments();
    ASSERT_EQ(4, args.NoOfArgs());
    const ArgumentInfo* text = args.Argument(0);
    EXPECT_EQ(EV_ARG_TYPE_TEXT, text->GetType());
    // The ten bytes are the nine characters of "JMJobInfo" plus the terminator, which is kept in
    // the entry.
    EXPECT_EQ(10, text->GetSize());
    EXPECT_EQ(0, std::memcmp("JMJobInfo", text->GetValue(), 10));
    EXPECT_EQ(EV_ARG_TYPE_LONGLONG, args.Argument(1)->GetType());
    // The empty text and a null text both arrive as the terminator alone.
    for (int i : {2, 3}) {
        EXPECT_EQ(EV_ARG_TYPE_TEXT, args.Argument(i)->GetType());
        EXPECT_EQ(1, args.Argument(i)->GetSize());
        EXPECT_EQ("", args.Argument(i)->GetText());
    }
    // An index past either end gives null rather than an entry.
    EXPECT_EQ(nullptr, args.Argument(4));
    EXPECT_EQ(nullptr, args.Argument(-1));
}

TEST(EventArguments, AddArgumentCopiesTheBytes)
{
    char buf[] = "before";
    // addArgument takes raw bytes, so the number is first put into the little-endian order that <<
    // stores, as the test above shows.
    long long n = littleEndianLongLong(5);
    EvEvent ev;
    ev.addArgument(buf, EV_ARG_TYPE_TEXT);
    ev.addArgument(&n, EV_ARG_TYPE_LONGLONG);
    // Changing both sources after they were added still formats as "before" and "5", which shows
    // the event holds its own copies.
    std::strcpy(buf, "after!");
    n = 0;
    EXPECT_EQ((std::vector<std::string>{"before", "5"}), textsOf(ev.pendingArguments()));
}

TEST(EventArguments, OtherTypesNeedASizeAndFormatAsHex)
{
    ArgumentInfo list;
    const unsigned int word = 0xA1B2C3D4u;
    // The size is given, so four bytes are stored and printed in memory order; on a little-endian
    // host 0xA1B2C3D4 is laid out as d4 c3 b2 a1.
    list.AddArgument(&word, 4, sizeof word);
    list.AddArgument(&word, 4);  // size unknown: no bytes are read
    ASSERT_EQ(2, list.NoOfArgs());
    EXPECT_EQ(4, list.Argument(0)->GetType());
    EXPECT_EQ(4, list.Argument(0)->GetSize());
    EXPECT_EQ("0xd4c3b2a1", formatArgument(list.Argument(0)));
    EXPECT_EQ(4, list.Argument(1)->GetType());
    EXPECT_EQ(0, list.Argument(1)->GetSize());
    // With no bytes stored, only the hex prefix is printed.
    EXPECT_EQ("0x", formatArgument(list.Argument(1)));
}

TEST(EventArguments, FormatArgumentIntoABufferIsCutAndTerminated)
{
    ArgumentInfo list;
    const std::string longText(5000, 'a');
    list << longText.c_str() << "short";
    // The buffer is 16 bytes larger than the limit and filled with 'Z', so any byte written past
    // the limit would show.
    std::vector<char> out(EV_FORMATTED_ARGUMENT_SIZE + 16, 'Z');
    formatArgument(list.Argument(0), out.data(), false);
    // The 5000-character text is cut to one less than EV_FORMATTED_ARGUMENT_SIZE so that the
    // terminator still fits.
    EXPECT_EQ(EV_FORMATTED_ARGUMENT_SIZE - 1, std::strlen(out.data()));
    EXPECT_EQ('Z', out[EV_FORMATTED_ARGUMENT_SIZE]) << "wrote past the buffer";
    // The buffer is reused: the short text must be terminated over the long text's leftovers.
    formatArgument(list.Argument(1), out.data(), false);
    EXPECT_STREQ("short", out.data());
}

TEST(EventArguments, ListsCopyDeeplyAndClear)
{
    ArgumentInfo a;
    a << "one" << "two";
    // The copy owns separate entries, so clearing and refilling a leaves b as it was.
    ArgumentInfo b(a);
    a.Clear();
    a << "three";
    EXPECT_EQ(std::vector<std::string>{"three"}, textsOf(a));
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), textsOf(b));
    b = a;
    b << "four";
    EXPECT_EQ(std::vector<std::string>{"three"}, textsOf(a));
    EXPECT_EQ((std::vector<std::string>{"three", "four"}), textsOf(b));
    // Moving out of b leaves it empty but usable, as the append below shows.
    ArgumentInfo moved(std::move(b));
    b << "reused";
    EXPECT_EQ(std::vector<std::string>{"reused"}, textsOf(b));
    EXPECT_EQ((std::vector<std::string>{"three", "four"}), textsOf(moved));
}

TEST(EventArguments, VeryLongListsAppendAndDestroyWithoutRecursion)
{
    ArgumentInfo list;
    // With 200,000 entries, an append, copy or destruction that recursed once per entry could run
    // out of stack; the copy and both destructors at scope end must all finish.
    for (int i = 0; i < 200000; ++i)
        list << "x";
    EXPECT_EQ(200000, list.NoOfArgs());
    ArgumentInfo copy(list);
    EXPECT_EQ(200000, copy.NoOfArgs());
}

TEST(EventRaising, MajorEventRecordsArgumentsLogsOnceAndClearsThem)
{
    // Clears events recorded by earlier tests, because the recorder is shared across the process.
    EvEventRecorder::clear();
    EvEvent ev;
    EvLogCapture capture;
    ev << "JMJobInfo" << "deadlock";
    // Raising moves the pending arguments into the recorded event and empties the list, so 77 is
    // the minor event's only argument and the critical event gets none.
    ev.MajorEvent(0x130000A4, 0, 0);
    ev << 77LL;
    ev.MinorEvent(0x13000097, 77);
    ev.CriticalEvent(0x13000001, 0, 0);

    const std::vector<EvRecordedEvent> events = EvEventRecorder::events();
    ASSERT_EQ(3u, events.size());
    EXPECT_EQ(EvSeverity::Major, events[0].severity);
    EXPECT_EQ(0x130000A4u, events[0].id);
    EXPECT_EQ((std::vector<std::string>{"JMJobInfo", "deadlock"}), textsOf(events[0].arguments));
    EXPECT_EQ(EvSeverity::Minor, events[1].severity);
    EXPECT_EQ(77, events[1].jobId);
    EXPECT_EQ(std::vector<std::string>{"77"}, textsOf(events[1].arguments));
    EXPECT_EQ(EvSeverity::Critical, events[2].severity);
    EXPECT_EQ(0, events[2].arguments.NoOfArgs());
    EXPECT_EQ(0, ev.pendingArguments().NoOfArgs());

    ASSERT_EQ(3u, capture.size());
    // The log line gives the id in hex, the argument in brackets and each pending text in
    // brackets, or "none" when there are no arguments.
    EXPECT_EQ("Raised major event [0x130000A4], argument [0], arguments: [JMJobInfo] [deadlock]",
              capture.records()[0].text);
    EXPECT_EQ(77, capture.records()[1].jobId);
    EXPECT_EQ("Raised critical event [0x13000001], argument [0], arguments: none", capture.records()[2].text);
}

TEST(EventRaising, ThreadsSharingOneEventKeepTheirOwnArguments)
{
    EvEventRecorder::clear();
    EvEvent shared;
    constexpr int kThreads = 4;
    constexpr int kEvents = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&shared, t] {
            // Each thread has its own capture, which keeps its log lines out of the test output.
            EvLogCapture quiet;
            for (int i = 0; i < kEvents; ++i) {
                shared << static_cast<long long>(t) << static_cast<long long>(i);
                shared.MinorEvent(0x13000097, t, i);
            }
        });
    for (std::thread& th : threads)
        th.join();

    const std::vector<EvRecordedEvent> events = EvEventRecorder::events();
    ASSERT_EQ(static_cast<size_t>(kThreads * kEvents), events.size());
    for (const EvRecordedEvent& e : events) {
        ASSERT_EQ(2, e.arguments.NoOfArgs());
        EXPECT_EQ(e.jobId, e.arguments.Argument(0)->GetLongLong());
        EXPECT_EQ(e.argument, e.arguments.Argument(1)->GetLongLong());
    }
}

TEST(EventRaising, RecorderKeepsOnlyTheLatestEvents)
{
    EvEventRecorder::clear();
    EvEvent ev;
    EvLogCapture quiet;
    // Raises five more events than the recorder holds, with ids counting up from 0. The oldest
    // five are dropped, so the first id kept is 5.
    for (size_t i = 0; i < EvEventRecorder::kCapacity + 5; ++i)
        ev.MinorEvent(static_cast<unsigned int>(i));
    const std::vector<EvRecordedEvent> events = EvEventRecorder::events();
    ASSERT_EQ(EvEventRecorder::kCapacity, events.size());
    EXPECT_EQ(5u, events.front().id);
    EvEventRecorder::clear();
    EXPECT_TRUE(EvEventRecorder::events().empty());
}

TEST(MessageContainer, FreshAndClearedContainersAreEmpty)
{
    EvMessageContainer c;
    // Empty means id 0, type NONE, no arguments and every entity slot 0.
    auto expectEmpty = [](const EvMessageContainer& m) {
        EXPECT_EQ(0, m.GetMessageID());
        EXPECT_EQ(EV_MESSAGE_TYPE_NONE, m.GetMessageType());
        EXPECT_EQ(0, m.GetArguments()->NoOfArgs());
        for (int e : m.GetEntities().entity)
            EXPECT_EQ(0, e);
    };
    expectEmpty(c);
    c.SetMessageID(0x1300030E, true);
    c.SetMessageType(600);
    c << "window";
    c.GetEntities().entity[2] = 9;
    // Clear must reset all four fields, including the entity slot set just above.
    c.Clear();
    expectEmpty(c);
}

TEST(MessageContainer, SetMessageIdClearsArgumentsOnlyWhenAsked)
{
    struct Case { bool clear; int argsLeft; };
    // Without clearing, both texts stay; with clearing, none stay. In both cases the type and
    // entities set earlier are kept.
    for (const Case& k : {Case{false, 2}, Case{true, 0}}) {
        EvMessageContainer c;
        c.SetMessageType(EV_MESSAGE_TYPE_VALIDATION);
        c.GetEntities().entity[0] = 4;
        c << "a" << "b";
        c.SetMessageID(7, k.clear);
        EXPECT_EQ(7, c.GetMessageID());
        EXPECT_EQ(k.argsLeft, c.GetArguments()->NoOfArgs()) << k.clear;
        EXPECT_EQ(300, c.GetMessageType());
        EXPECT_EQ(4, c.GetEntities().entity[0]);
    }
}

TEST(MessageContainer, AppendedTextsAreType11InOrder)
{
    EvMessageContainer c;
    // The empty text stays as its own entry rather than being skipped.
    c << "client1" << "" << "sub";
    const ArgumentInfo* args = c.GetArguments();
    ASSERT_EQ(3, args->NoOfArgs());
    for (const ArgumentInfo* a = args->First(); a != nullptr; a = a->GetNext())
        EXPECT_EQ(EV_ARG_TYPE_TEXT, a->GetType());
    EXPECT_EQ((std::vector<std::string>{"client1", "", "sub"}), textsOf(*args));
}

TEST(EvEventContext, InitializeReplacesTheContextAndCopiesKeepIt)
{
    // Static so that the capture-less lambda passed as the callback can count its calls.
    static int calls = 0;
    EvEvent event;
    EXPECT_EQ(0u, event.context().componentId);
    // initialize returns 0 and sets the component id, callback and name; the copy carries that
    // context, so its event reaches the callback once.
    EXPECT_EQ(0, event.initialize(1, 1035644301, 0, [](const EvRecordedEvent&) { ++calls; }, "vsa"));
    EvEvent copy(event);
    EXPECT_EQ(1035644301u, copy.context().componentId);
    EXPECT_EQ("vsa", copy.context().name);
    copy.MinorEvent(0x13000097);
    EXPECT_EQ(1, calls);
    // Reinitializing with a null callback and an empty name stops further events from reaching the
    // counter.
    event.initialize(1, 1035644301, 0, nullptr, "");
    event.MinorEvent(0x13000097);
    EXPECT_EQ(1, calls);
}
