/*
 * Maps operation type codes to display names; 13, 104 and 4003 share "Auxiliary Copy", and other
 * codes show as "Operation N".
 */
#include "platform/task/OpTypeNames.h"

std::string getOpTypeName(int opType)
{
    switch (opType) {
    case 4:
        return "Backup";
    case 13:
    case 104:
    case 4003:
        return "Auxiliary Copy";
    case 14:
        return "Synthetic Full";
    case 113:
        return "Content Indexing";
    default:
        return "Operation " + std::to_string(opType);
    }
}
