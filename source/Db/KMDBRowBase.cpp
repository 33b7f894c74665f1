#include "Db/KMDBRowBase.h"

// Built during static initialisation, before any schema can be constructed
// (schemas are only built by code that runs after main starts).
KMSimpleDBSem* KMDBRowBase::s_semColumnVec = new KMSimpleDBSem(1);

KMDBRowBase::KMDBRowBase() : m_rowSem(new KMSimpleDBSem(1)) {}

KMDBRowBase::~KMDBRowBase()
{
    for (KMDBDataTypeBase* v : m_columns)
        delete v;
    delete m_rowSem;
    m_rowSem = nullptr;
}

void KMDBRowBase::lock() { s_semColumnVec->wait(); }
void KMDBRowBase::unLock() { s_semColumnVec->release(1); }

std::string KMDBRowBase::getColumnName(const int& i) { return getColumnName_t2(i); }

std::vector<KMDBDataTypeBase*> KMDBRowBase::getData() { return m_columns; }

std::string KMDBRowBase::fillForTime(const char* def)
{
    std::string s(def ? def : "");
    for (char& c : s)
        if (c == 'x')
            c = 'b';
    return s;
}
