/*
 * Maps the abstract ITreeView onto a QTreeWidget. Each Node pointer handed out is the
 * QTreeWidgetItem itself, cast back and forth, so nodes need no separate table. A node's data
 * pointer and its image indexes are kept as item data under private roles, and the node's icon is
 * rebuilt from them. The icon is rebuilt whenever an index changes and whenever the widget expands
 * or collapses an item. The widget is held through a QPointer, so methods that touch it become
 * no-ops once it has been destroyed.
 */
#include "platform/WidgetTreeView.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Roles start at Qt::UserRole so they cannot collide with Qt's display or decoration roles on
// column 0.
enum Role { DataRole = Qt::UserRole, ImageRole, SelectedRole, ExpandedRole };

// Valid only for pointers produced by addChild, which are QTreeWidgetItem pointers cast to Node.
QTreeWidgetItem* itemOf(ITreeView::Node* Item)
{
    return reinterpret_cast<QTreeWidgetItem*>(Item);
}

// An index that was never set has no QVariant at all, and is reported as -1.
int indexIn(const QTreeWidgetItem* Item, int RoleId)
{
    const QVariant value = Item->data(0, RoleId);
    return value.isValid() ? value.toInt() : -1;
}

} // namespace

// With a null widget no signals are connected, and every widget-bound method below returns early.
WidgetTreeView::WidgetTreeView(QTreeWidget* Widget, QList<QIcon> Images)
    : m_widget(Widget)
    , m_images(std::move(Images))
{
    if (!m_widget)
        return;
    const auto refresh = [this](QTreeWidgetItem* Item) { refreshIcon(Item); };
    // The widget is the context object, so the connections drop on their own if the widget dies
    // first; expand and collapse both rebuild the icon so the expanded image comes and goes.
    m_expanded = QObject::connect(m_widget, &QTreeWidget::itemExpanded, m_widget, refresh);
    m_collapsed = QObject::connect(m_widget, &QTreeWidget::itemCollapsed, m_widget, refresh);
}

// The lambdas capture this, so they are cut here to keep a widget that outlives the view from
// calling into a destroyed object.
WidgetTreeView::~WidgetTreeView()
{
    QObject::disconnect(m_expanded);
    QObject::disconnect(m_collapsed);
}

void WidgetTreeView::clear()
{
    if (m_widget)
        m_widget->clear();
}

ITreeView::Node* WidgetTreeView::addChild(Node* Parent, const QString& Text, void* Data)
{
    if (!m_widget)
        return nullptr;
    // A null parent makes a top-level item; otherwise the new item is appended under the parent,
    // and the widget or parent item owns it.
    auto* item = Parent ? new QTreeWidgetItem(itemOf(Parent)) : new QTreeWidgetItem(m_widget.data());
    item->setText(0, Text);
    item->setData(0, DataRole, QVariant::fromValue(Data));
    return reinterpret_cast<Node*>(item);
}

bool WidgetTreeView::hasImageList() const
{
    return !m_images.isEmpty();
}

void WidgetTreeView::setImageIndex(Node* Item, int Index)
{
    itemOf(Item)->setData(0, ImageRole, Index);
    refreshIcon(itemOf(Item));
}

void WidgetTreeView::setSelectedIndex(Node* Item, int Index)
{
    itemOf(Item)->setData(0, SelectedRole, Index);
    refreshIcon(itemOf(Item));
}

void WidgetTreeView::setExpandedImageIndex(Node* Item, int Index)
{
    itemOf(Item)->setData(0, ExpandedRole, Index);
    refreshIcon(itemOf(Item));
}

// Counts every item at every depth, because QTreeWidgetItemIterator walks the whole tree and not
// just the top level.
int WidgetTreeView::count() const
{
    if (!m_widget)
        return 0;
    int nodes = 0;
    for (QTreeWidgetItemIterator it(m_widget.data()); *it; ++it)
        ++nodes;
    return nodes;
}

void WidgetTreeView::selectFirst()
{
    if (m_widget && m_widget->topLevelItemCount() > 0)
        m_widget->setCurrentItem(m_widget->topLevelItem(0));
}

void* WidgetTreeView::data(const QTreeWidgetItem* Item)
{
    return Item->data(0, DataRole).value<void*>();
}

int WidgetTreeView::imageIndex(const QTreeWidgetItem* Item)
{
    return indexIn(Item, ImageRole);
}

int WidgetTreeView::selectedIndex(const QTreeWidgetItem* Item)
{
    return indexIn(Item, SelectedRole);
}

int WidgetTreeView::expandedImageIndex(const QTreeWidgetItem* Item)
{
    return indexIn(Item, ExpandedRole);
}

void WidgetTreeView::refreshIcon(QTreeWidgetItem* Item) const
{
    // Indexes outside the icon list, -1 included, give a null icon. For example, with 3 icons,
    // image 0 and expanded 2, an expanded item shows icon 2, while index 5 shows nothing.
    const auto image = [this](int Index) { return Index >= 0 && Index < m_images.size() ? m_images[Index] : QIcon(); };
    const int expanded = expandedImageIndex(Item);
    // The expanded image replaces the normal one only while the item is expanded and an expanded
    // index was set.
    QIcon icon = image(Item->isExpanded() && expanded >= 0 ? expanded : imageIndex(Item));
    const QIcon selected = image(selectedIndex(Item));
    if (!selected.isNull()) {
        // The selected image is merged into the same QIcon as Selected-mode pixmaps at each of its
        // sizes, so the view switches images by itself on selection.
        for (const QSize& size : selected.availableSizes())
            icon.addPixmap(selected.pixmap(size), QIcon::Selected);
    }
    Item->setIcon(0, icon);
}
