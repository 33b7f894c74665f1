// Configuration entities: one property cache and one content cache per object
// however it is reached, the callbacks that fill them, initAll, and lifetime.
#include "objmodel/ApplicationTypes.h"
#include "objmodel/BackupSetTypes.h"
#include "objmodel/InstanceTypes.h"
#include "objmodel/SubclientTypes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A property that counts its destruction: the cache owns it, so it goes
// exactly when the object's one property cache goes.
struct ProbeProperty : ApplProperty {
    // Every probe has the same name and type, "probe" and 7. A second probe in the same cache
    // therefore replaces the first. The pointed-to counter rises once when the cache deletes it.
    explicit ProbeProperty(int* destroyed) : ApplProperty("probe", 7, "v", 0), destroyed(destroyed) {}
    ~ProbeProperty() override { ++*destroyed; }
    int* destroyed;
};

// Reads the cache as "name=value" strings in cache order. The EXPECT inside reports a failing
// getProperties at the caller's test.
std::vector<std::string> names(ApplProperties& cache)
{
    PropertiesList list;
    EXPECT_EQ(0, cache.getProperties(list, nullptr));
    std::vector<std::string> out;
    for (const ApplProperty* p : list)
        out.push_back(p->getName() + "=" + p->getValue());
    return out;
}

// Reaching DocumentumInstance through OracleInstance and through DB2Instance gives the same
// Instance, ApplProperties and ApplBackupContent addresses. So the object holds one of each, not
// one per path.
TEST(Entities, DocumentumInstanceHasOneInstanceAndOneOfEachCache)
{
    DocumentumInstance doc(31);
    Instance& viaOracle = static_cast<OracleInstance&>(doc);
    Instance& viaDb2 = static_cast<DB2Instance&>(doc);
    EXPECT_EQ(&viaOracle, &viaDb2);
    EXPECT_EQ(31u, viaOracle.getInstanceId());

    ApplProperties& propsViaOracle = static_cast<OracleInstance&>(doc);
    ApplProperties& propsViaDb2 = static_cast<DB2Instance&>(doc);
    EXPECT_EQ(&propsViaOracle, &propsViaDb2);
    ApplBackupContent& contentViaOracle = static_cast<OracleInstance&>(doc);
    ApplBackupContent& contentViaDb2 = static_cast<DB2Instance&>(doc);
    EXPECT_EQ(&contentViaOracle, &contentViaDb2);

    // What one path writes, every other path reads.
    PropCallBack& props = static_cast<DB2Instance&>(doc);
    ContentCallBack& content = static_cast<OracleInstance&>(doc);
    EXPECT_EQ(0, props.getPropertiesCallback("a", 1, "x", 0));
    EXPECT_EQ(0, content.initContentCallback(21, "/data"));
    EXPECT_EQ(std::vector<std::string>{"a=x"}, names(propsViaOracle));
    ASSERT_NE(nullptr, contentViaDb2.getCachedContent(21));
    EXPECT_EQ("/data", *contentViaDb2.getCachedContent(21)->getList().front());
}

TEST(Entities, SubclientChainsShareTheirCaches)
{
    // The deep subclient is viewed as Subclient, SubclientConf and MsSqlSubclient. A write through
    // any one view must show in the others.
    LotusNotesLKSubclient deep(12);
    Subclient& sub = deep;
    SubclientConf& conf = deep;
    MsSqlSubclient& sql = deep;
    EXPECT_EQ(12u, sub.getSubclientId());

    static_cast<PropCallBack&>(sql).getPropertiesCallback("streams", 3, "4", 0);
    static_cast<ContentCallBack&>(conf).initContentCallback(1, "C:\\");
    EXPECT_EQ(std::vector<std::string>{"streams=4"}, names(sub));
    EXPECT_EQ(&static_cast<ApplProperties&>(sub), &static_cast<ApplProperties&>(conf));
    EXPECT_EQ(1u, static_cast<ApplBackupContent&>(sql).getCachedContent(1)->size());
}

TEST(Entities, InlineConstructorsPassTheIdAndStartEmpty)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Subclient>(unsigned long)> make;
    } cases[] = {
        {"InformixBackpack", [](unsigned long id) { return std::make_unique<InformixBackpack>(id); }},
        {"OracleBackpack", [](unsigned long id) { return std::make_unique<OracleBackpack>(id); }},
        {"DB2Backpack", [](unsigned long id) { return std::make_unique<DB2Backpack>(id); }},
        {"MsSqlSubclient", [](unsigned long id) { return std::make_unique<MsSqlSubclient>(id); }},
        {"ImageWinFSSubclient", [](unsigned long id) { return std::make_unique<ImageWinFSSubclient>(id); }},
        {"FileReplicationSubClient", [](unsigned long id) { return std::make_unique<FileReplicationSubClient>(id); }},
        {"PostgreSQLSubclient", [](unsigned long id) { return std::make_unique<PostgreSQLSubclient>(id); }},
        {"MySqlSubclient", [](unsigned long id) { return std::make_unique<MySqlSubclient>(id); }},
    };
    for (const Case& c : cases) {
        // 4000000001 does not fit a signed 32-bit int, so each constructor must pass the id on
        // unnarrowed.
        std::unique_ptr<Subclient> s = c.make(4000000001UL);
        EXPECT_EQ(4000000001UL, s->getSubclientId()) << c.name;
        EXPECT_EQ(0u, s->propCacheSize()) << c.name;
        // A fresh subclient of each kind must initialize with a null transaction and return 0.
        EXPECT_EQ(0, s->initAll(nullptr)) << c.name;
        // Every one of them is destroyed through the Subclient pointer here.
        int destroyed = 0;
        // The cache takes ownership of the raw pointer. Destroying through the Subclient pointer
        // must release it exactly once for each kind.
        s->updatePropCache(new ProbeProperty(&destroyed));
        s.reset();
        EXPECT_EQ(1, destroyed) << c.name;
    }
}

TEST(Entities, InitAllOfTheBaseKinds)
{
    int tranStandIn = 0;
    // The address of tranStandIn is passed as the transaction argument. initAll must succeed for
    // each kind whether it gets an address or null.
    EXPECT_EQ(0, OracleBackpack(1).initAll(&tranStandIn));
    EXPECT_EQ(0, FsBackupSet(2).initAll(&tranStandIn));
    EXPECT_EQ(0, ApplicationTypeSRM(3).initAll(&tranStandIn));
    EXPECT_EQ(0, BackupSet(2).initAll(nullptr));

    // A plain instance has no content source: initAll succeeds and leaves none.
    MsSqlInstance plain(4);
    // The content entry "stale" exists before initAll. The check afterwards shows initAll removes
    // it and loads nothing in its place.
    plain.initContentCallback(5, "stale");
    EXPECT_EQ(0, plain.initAll(nullptr));
    EXPECT_EQ(nullptr, plain.getCachedContent(5));
}

// An instance whose content load is its own: initAll hands back its result.
class LoadingInstance : public OracleInstance {
public:
    // Instance(9) is named in this initializer list although Instance is not a direct base. That
    // is only allowed for a virtual base, which the most derived class constructs.
    explicit LoadingInstance(int result) : Instance(9), OracleInstance(9), m_result(result) {}
    // Stores the arguments of each call and returns the preset result. The test can then see
    // exactly what initAll passes down.
    int initContent(void* tran, bool all, bool reload) override
    {
        calls.push_back({tran, all, reload});
        return m_result;
    }
    struct Call {
        void* tran;
        bool all;
        bool reload;
    };
    std::vector<Call> calls;

private:
    int m_result;
};

TEST(Entities, InstanceInitAllReturnsWhatInitContentReturns)
{
    int tranStandIn = 0;
    // Zero, 100, a positive error and a negative value must each come back from initAll unchanged.
    for (int result : {0, 100, 1002, -5}) {
        LoadingInstance inst(result);
        Instance& base = inst;
        EXPECT_EQ(result, base.initAll(&tranStandIn));
        // Exactly one initContent call must come from initAll, carrying the same transaction, all
        // set and reload cleared.
        ASSERT_EQ(1u, inst.calls.size());
        EXPECT_EQ(&tranStandIn, inst.calls[0].tran);
        EXPECT_TRUE(inst.calls[0].all);
        EXPECT_FALSE(inst.calls[0].reload);
    }
}

TEST(Entities, CaseSensitivityEndsWhereTheLastCallLeftIt)
{
    DocumentumInstance inst(1);
    ContentCallBack& cb = inst;
    // Case sensitivity starts off. It is one flag per object, so reading through DB2Instance or
    // OracleInstance gives whatever the last SetCaseSensitive call set.
    EXPECT_FALSE(inst.isContentCaseSensitive());
    cb.SetCaseSensitive(true);
    EXPECT_TRUE(static_cast<DB2Instance&>(inst).isContentCaseSensitive());
    cb.SetCaseSensitive(false);
    EXPECT_FALSE(static_cast<OracleInstance&>(inst).isContentCaseSensitive());

    MsSqlSubclient sub(1);
    static_cast<ContentCallBack&>(sub).SetCaseSensitive(true);
    EXPECT_TRUE(sub.isContentCaseSensitive());
    static_cast<ContentCallBack&>(sub).SetCaseSensitive(false);
    EXPECT_FALSE(sub.isContentCaseSensitive());
    // The setters hand back the cache itself.
    EXPECT_EQ(&static_cast<ApplBackupContent&>(sub), &sub.setContentCaseSensitive());
}

TEST(Entities, PropertyCallbacks)
{
    // Subclient and Instance keep updates: the same name and type is replaced.
    OracleBackpack sub(1);
    PropCallBack& cb = sub;
    cb.getPropertiesCallback("a", 1, "one", 0);
    cb.getPropertiesCallback("b", 1, "two", 0);
    // An update with the same name and type changes "one" to "uno" where it stands, first in the
    // list. A different type with the same name is added at the end.
    EXPECT_EQ(0, cb.getPropertiesCallbackUpdate("a", 1, "uno", 0, true));
    EXPECT_EQ(0, cb.getPropertiesCallbackUpdate("a", 2, "other type", 0, false));
    EXPECT_EQ((std::vector<std::string>{"a=uno", "b=two", "a=other type"}), names(sub));

    // Numbers are cut to 32 bits on their way into the cache.
    MySqlInstance inst(1);
    // The type 2^32+117 is stored as 117 and the number 2^33+5 as 5, keeping the low 32 bits of
    // each. A null value reads back as an empty string.
    static_cast<PropCallBack&>(inst).getPropertiesCallback("n", (1ULL << 32) + 117, nullptr, (1ULL << 33) + 5);
    PropertiesList list;
    inst.getProperties(list);
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ(117u, (*list.begin())->getType());
    EXPECT_EQ(5u, (*list.begin())->getNumber());
    EXPECT_EQ("", (*list.begin())->getValue());

    // Backup sets and agent types take updates through the default, which
    // accepts them and keeps nothing.
    FsBackupSet set(1);
    ApplicationTypeAzureActiveDirectory type(1);
    // For the backup set and the agent type, updates return 0 even with null arguments but are not
    // kept. Only the plain callback adds "kept=z".
    for (PropCallBack* p : {static_cast<PropCallBack*>(&set), static_cast<PropCallBack*>(&type)}) {
        EXPECT_EQ(0, p->getPropertiesCallbackUpdate("x", 1, "y", 2, true));
        EXPECT_EQ(0, p->getPropertiesCallbackUpdate(nullptr, 0, nullptr, 0, false));
        EXPECT_EQ(0, p->getPropertiesCallback("kept", 4, "z", 0));
    }
    EXPECT_EQ(std::vector<std::string>{"kept=z"}, names(set));
    EXPECT_EQ(std::vector<std::string>{"kept=z"}, names(type));
}

TEST(Entities, TheCachesGoOnceWhicheverPathDestroysTheObject)
{
    struct Case {
        const char* path;
        std::function<void(DocumentumInstance*)> destroy;
    } cases[] = {
        {"DocumentumInstance", [](DocumentumInstance* p) { delete p; }},
        {"Instance", [](DocumentumInstance* p) { delete static_cast<Instance*>(p); }},
        {"OracleInstance", [](DocumentumInstance* p) { delete static_cast<OracleInstance*>(p); }},
        {"DB2Instance", [](DocumentumInstance* p) { delete static_cast<DB2Instance*>(p); }},
        {"ApplProperties", [](DocumentumInstance* p) { delete static_cast<ApplProperties*>(p); }},
        {"ApplBackupContent", [](DocumentumInstance* p) { delete static_cast<ApplBackupContent*>(p); }},
    };
    for (const Case& c : cases) {
        int destroyed = 0;
        auto* doc = new DocumentumInstance(3);
        static_cast<OracleInstance&>(*doc).updatePropCache(new ProbeProperty(&destroyed));
        // Content is also loaded before each delete, so every path must release a filled content
        // cache as well.
        static_cast<DB2Instance&>(*doc).initContentCallback(1, "content released with the object");
        c.destroy(doc);
        EXPECT_EQ(1, destroyed) << c.path;
    }

    // Members go with the object too.
    int destroyed = 0;
    {
        // The proxy configuration's two content members and its property cache are all released
        // when it leaves scope.
        ProxyHostSubclientConfiguration proxy(8);
        proxy.firstContent().add("a");
        proxy.secondContent().add("b");
        proxy.updatePropCache(new ProbeProperty(&destroyed));
    }
    EXPECT_EQ(1, destroyed);
}

TEST(Entities, UpdateReplacesAndReleasesTheOldProperty)
{
    int first = 0;
    int second = 0;
    {
        ApplProperties cache;
        cache.updatePropCache(new ProbeProperty(&first));
        // The second probe has the same name and type, so it replaces the first. The first is
        // deleted at once, while the second lives until the cache itself is destroyed.
        cache.updatePropCache(std::make_unique<ProbeProperty>(&second));   // same name and type
        EXPECT_EQ(1, first);
        EXPECT_EQ(0, second);
        EXPECT_EQ(1u, cache.propCacheSize());
        // A null property is refused with a nonzero code and leaves the single entry in place.
        EXPECT_NE(0, cache.updatePropCache(static_cast<ApplProperty*>(nullptr)));
        EXPECT_EQ(1u, cache.propCacheSize());
    }
    EXPECT_EQ(1, second);
}

TEST(Entities, BackupContentCopiesOwnTheirEntries)
{
    BackupContent a;
    a.add("one");
    a.add("two");
    // b must hold its own entries: clearing a afterwards leaves both of b's strings readable.
    BackupContent b(a);
    a.clear();
    ASSERT_EQ(2u, b.size());
    EXPECT_EQ("one", *b.getList().front());
    EXPECT_EQ("two", *b.getList().back());

    BackupContent c;
    c.add("old");
    // Assigning b drops "old". Assigning c to itself through a const reference must keep both
    // entries.
    c = b;
    const BackupContent& same = c;
    c = same;
    EXPECT_EQ(2u, c.size());
    // Moving out of c leaves it empty, and assigning a fresh temporary to d empties it too.
    BackupContent d(std::move(c));
    EXPECT_EQ(2u, d.size());
    EXPECT_EQ(0u, c.size());
    d = BackupContent();
    EXPECT_EQ(0u, d.size());

    // The content cache keeps entries apart by type, in arrival order.
    ApplBackupContent cache;
    // Entries are grouped by content type in arrival order. A null value is stored as an empty
    // string. An unused type such as 4 gives a null pointer.
    cache.addToContentCache(21, "x");
    cache.addToContentCache(3, "y");
    cache.addToContentCache(21, nullptr);
    ASSERT_NE(nullptr, cache.getCachedContent(21));
    EXPECT_EQ(2u, cache.getCachedContent(21)->size());
    EXPECT_EQ("", *cache.getCachedContent(21)->getList().back());
    EXPECT_EQ(nullptr, cache.getCachedContent(4));
}

} // namespace
