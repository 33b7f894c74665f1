/*
 * Reads a tagged event message into an EvMessageContainer: its id, its type, and then each listed
 * argument appended as text, in order.
 */
#include "platform/event/EventMessageContainer.h"

bool getEvMessageContainerFromXML(const Common::EventMessage& message, EvMessageContainer& container)
{
    const long long id = message.getint64(evmsg::kMessageId);
    // Ids outside 1 to the largest int are refused before Clear, so the container keeps its
    // contents.
    if (id <= 0 || id > 0x7fffffff)
        return false;
    container.Clear();
    container.SetMessageID(static_cast<int>(id), true);
    container.SetMessageType(static_cast<int>(message.getint64(evmsg::kMessageType)));
    for (const std::string& argument : message.getliststring(evmsg::kArguments, evmsg::kArguments))
        container << argument.c_str();
    return true;
}
