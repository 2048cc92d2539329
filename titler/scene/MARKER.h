// MARKER: one thing the edit view draws over a title (a frame, handles, the safe area ...) for a
// node. So far the least form the nodes need: its kind and its node; the drawing comes with the
// view.
#pragma once
#include "lang/KOBJ.h"

class DNODE;

class MARKER : public KOBJ {
    DECLARE_DYNAMIC(MARKER)
    DECLARE_KCLASS(MARKER)
public:
    MARKER(const KCLASS_REC* record, DNODE* node) : KOBJ(record), m_node(node) {}
    DNODE* GetNode() const { return m_node; }

protected:
    // The same kind for the same node.
    BOOL IsEqualData(const KOBJ& other) const override;

private:
    DNODE* m_node;  // not counted: the node holds its marker
};
