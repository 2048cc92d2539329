#include "KestorRefProbe.h"

#include "model/RefObject.h"

namespace {

class Counted : public RefObject {
public:
    explicit Counted(int* deaths) : m_pDeaths(deaths) {}
    Counted(const Counted& other) : RefObject(other), m_pDeaths(other.m_pDeaths) {}
    ~Counted() override { ++*m_pDeaths; }

private:
    int* m_pDeaths;
};

}  // namespace

KestorRefProbeResult RunKestorRefProbe() {
    KestorRefProbeResult result;
    int deaths = 0;
    Counted* p = new Counted(&deaths);
    result.heapIsOrphan = p->IsHeapObject() && p->IsOrphan() && p->GetRefCount() == 1;
    {
        RefPtr<Counted> ref(p);
        result.countWhileReferenced = p->GetRefCount();
        Counted* copy = new Counted(*p);
        result.copyIsOrphan = copy->IsOrphan();
        RefPtr<Counted> copyRef(copy);
    }
    result.deletedOnLastRelease = deaths == 2;
    Counted local(&deaths);
    result.stackIsNotHeap = !local.IsHeapObject() && !local.IsOrphan();
    return result;
}
