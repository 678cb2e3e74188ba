#pragma once

#include <QString>

// A tree control the cloud code can fill: nodes with a text, a data pointer,
// image indexes into the control's image list, and children.
class ITreeView {
public:
    class Node; // opaque

    virtual ~ITreeView() = default;

    virtual void clear() = 0;
    // Appends a node under Parent, or at the top level when Parent is null.
    virtual Node* addChild(Node* Parent, const QString& Text, void* Data) = 0;
    virtual bool hasImageList() const = 0;
    virtual void setImageIndex(Node* Item, int Index) = 0;
    virtual void setSelectedIndex(Node* Item, int Index) = 0;
    virtual void setExpandedImageIndex(Node* Item, int Index) = 0;
    // Nodes at every level.
    virtual int count() const = 0;
    // Makes the first top-level node the selected one; nothing when empty.
    virtual void selectFirst() = 0;
};
