// A job's priority as the database facade hands it to the host.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/KMManageDBForJM.h"

// Operation type 13 first tries a combined priority built from the caller's prio.opPriority. A
// positive result is used as is, and the other fields are left untouched. Otherwise the client,
// app and operation priorities are looked up; zero ids take the default. False is returned only
// when the app lookup fails, and the default fills in then.
bool KMManageDBForJM::getPriorities(unsigned long first, unsigned long clientId, unsigned long appType,
                                    KMOpType opType, JMPriorityReturn& prio)
{
    JMAppMgr appMgr;
    bool ok = true;
    if (static_cast<int>(opType) == 13) {
        const int combined = appMgr.getCombinedPriority(opType, prio.opPriority);
        if (combined > 0) {
            prio.combPriority = combined;
            return true;
        }
    }

    int client = 0;
    if (clientId == 0)
        client = appMgr.getDefaultPriority();
    else
        appMgr.getClientPriority(first, clientId, &client);
    prio.clientPriority = client;

    int app = 0;
    if (appType == 0) {
        app = appMgr.getDefaultPriority();
    } else if (!appMgr.getAppPriority(static_cast<KMAppType>(appType), &app)) {
        ok = false;
        app = appMgr.getDefaultPriority();
    }
    prio.appPriority = app;

    prio.opPriority = appMgr.getOperationPriority(opType);

    // The precedence sets the digit order. For op 2, client 3 and app 4, precedence 1 gives 234
    // and precedence 2 gives 243; any other precedence gives 1000.
    switch (appMgr.getPrioPrecedence()) {
    case 1:
        prio.combPriority = prio.opPriority * 100 + prio.clientPriority * 10 + prio.appPriority;
        break;
    case 2:
        prio.combPriority = prio.opPriority * 100 + prio.appPriority * 10 + prio.clientPriority;
        break;
    default:
        prio.combPriority = 1000;
        break;
    }
    return ok;
}
