#pragma once

#include "platform/ITreeView.h"

#include <QIcon>
#include <QList>
#include <QPointer>

class QTreeWidget;
class QTreeWidgetItem;

// ITreeView over a QTreeWidget the application owns. The image list is a list
// of icons; a node shows its image, the selected image while selected, and the
// expanded image while expanded (each when set).
class WidgetTreeView : public ITreeView {
public:
    explicit WidgetTreeView(QTreeWidget* Widget, QList<QIcon> Images = {});
    ~WidgetTreeView() override;
    WidgetTreeView(const WidgetTreeView&) = delete;
    WidgetTreeView& operator=(const WidgetTreeView&) = delete;

    void clear() override;
    Node* addChild(Node* Parent, const QString& Text, void* Data) override;
    bool hasImageList() const override;
    void setImageIndex(Node* Item, int Index) override;
    void setSelectedIndex(Node* Item, int Index) override;
    void setExpandedImageIndex(Node* Item, int Index) override;
    int count() const override;
    void selectFirst() override;

    // The data pointer and image indexes a node carries (-1: none).
    static void* data(const QTreeWidgetItem* Item);
    static int imageIndex(const QTreeWidgetItem* Item);
    static int selectedIndex(const QTreeWidgetItem* Item);
    static int expandedImageIndex(const QTreeWidgetItem* Item);

private:
    void refreshIcon(QTreeWidgetItem* Item) const;

    QPointer<QTreeWidget> m_widget;
    QList<QIcon> m_images;
    QMetaObject::Connection m_expanded;
    QMetaObject::Connection m_collapsed;
};
