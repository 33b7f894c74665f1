// Whether an instance stands for one virtual machine, and the texts of the
// client getters' result codes.
#include "objmodel/ClientProperties.h"
#include "objmodel/ConfigProps.h"
#include "objmodel/Entities.h"
#include "objmodel/KMClient.h"

int Instance::isVMInstance(bool& isVM, void* tran)
{
    return kmobj::getFlagProp(kmobj::PropOwner::Instance, m_instanceId, kmobj::prop::kVMInstance, isVM, tran);
}

std::string KMClient::getErrorString(int code) { return ClientProperties::getErrorString(code); }
