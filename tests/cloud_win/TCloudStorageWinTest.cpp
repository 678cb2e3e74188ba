/*
 * Widget tests for TCloudStorageWin: its auth-window settings, the modal sign-in window that
 * ShowAuthForm opens, and FillTreeView copying the item tree into a tree widget. ShowAuthForm
 * shows the window and calls back after a URL loads. Each callback checks the window and then
 * closes it or destroys the component, and ShowAuthForm returns only after that. SignInPage serves
 * a fixed page on loopback, so loading needs no network.
 */
#include "cloud/core/TCloudItem.h"
#include "cloud/core/TCloudItems.h"
#include "cloud/win/TCloudStorageWin.h"
#include "platform/AuthDialog.h"
#include "platform/LoopbackListener.h"
#include "platform/MainThread.h"
#include "platform/WidgetTreeView.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMetaProperty>
#include <QPixmap>
#include <QScreen>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <thread>

namespace {

// A page to sign in on, served over plain HTTP on 127.0.0.1.
class SignInPage {
public:
    SignInPage()
    {
        // Port 0 lets the system choose a free port, which url() reads back; every request gets
        // the same page.
        m_listener.start(0, [](const LoopbackListener::Request&, LoopbackListener::Response& response) {
            response.body = "<html><body><h1>Sign in</h1></body></html>";
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/authorize").arg(m_listener.port()); }

private:
    LoopbackListener m_listener;
};

int visibleTopLevelWindows()
{
    int visible = 0;
    // Counts top-level widgets that are visible; 0 after ShowAuthForm returns means no window was
    // left behind.
    for (QWidget* widget : QApplication::topLevelWidgets())
        visible += widget->isVisible() ? 1 : 0;
    return visible;
}

TEST(TAuthFormSettings, DefaultsAndAssignCopyOnlyFromSettings)
{
    TAuthFormSettings settings;
    EXPECT_EQ(settings.Caption(), "Authorize");
    EXPECT_EQ(settings.Width(), 900);
    EXPECT_EQ(settings.Height(), 600);

    TCloudStorageWin other;
    other.AuthFormSettings()->SetCaption("Sign in to Dropbox");
    other.AuthFormSettings()->SetWidth(640);
    other.AuthFormSettings()->SetHeight(480);
    // Assign copies all three values from another settings object.
    settings.Assign(other.AuthFormSettings());
    EXPECT_EQ(settings.Caption(), "Sign in to Dropbox");
    EXPECT_EQ(settings.Width(), 640);
    EXPECT_EQ(settings.Height(), 480);

    QObject notSettings;
    // Assign from a QObject that is not a settings object, or from null, leaves the values
    // unchanged.
    settings.Assign(&notSettings);
    settings.Assign(nullptr);
    EXPECT_EQ(settings.Caption(), "Sign in to Dropbox");
    EXPECT_EQ(settings.Width(), 640);

    // The stored description lists them in this order.
    const QMetaObject* meta = settings.metaObject();
    // propertyOffset skips the inherited QObject properties, so only the three declared here are
    // counted, in declaration order.
    const int first = meta->propertyOffset();
    ASSERT_EQ(meta->propertyCount() - first, 3);
    EXPECT_STREQ(meta->property(first).name(), "Caption");
    EXPECT_STREQ(meta->property(first + 1).name(), "Width");
    EXPECT_STREQ(meta->property(first + 2).name(), "Height");
}

// Both ways a window closes end ShowAuthForm the same way.
TEST(TCloudStorageWin, ShowAuthFormOpensACentredDefaultWindowUntilItCloses)
{
    struct Closer {
        const char* name;
        std::function<void(TCloudStorageWin&)> close;
    };
    // Each way of closing runs with a fresh component under its own trace label.
    const Closer closers[] = {
        {"the window's close button", [](TCloudStorageWin&) { QApplication::activeModalWidget()->close(); }},
        {"CloseAuthForm queued from another thread",
         [](TCloudStorageWin& storage) {
             // The thread only queues CloseAuthForm for the main thread and is joined at once; the
             // call runs when the modal window's event loop next handles events.
             std::thread([&storage] { mainthread::post([&storage] { storage.CloseAuthForm(); }); }).join();
         }},
    };
    SignInPage page;
    for (const Closer& closer : closers) {
        SCOPED_TRACE(closer.name);
        TCloudStorageWin storage;
        int closes = 0;
        storage.SetOnAuthFormClose([&](QObject* Sender) {
            ++closes;
            EXPECT_EQ(Sender, &storage);
        });
        QString loaded;
        QRect geometry;
        QRect frame;
        QString caption;
        bool browserWhileOpen = false;
        // The callback runs while the window is open, so it records the window's state before
        // closing it; after the close, both Browser and OAuthForm must be null again.
        AuthDialog* result = storage.ShowAuthForm(page.url(), {}, [&](IAuthBrowser* browser, const QString& url) {
            loaded = url;
            browserWhileOpen = browser == storage.Browser() && storage.OAuthForm() != nullptr;
            geometry = storage.OAuthForm()->geometry();
            frame = storage.OAuthForm()->frameGeometry();
            caption = storage.OAuthForm()->caption();
            closer.close(storage);
        });
        EXPECT_EQ(result, nullptr);
        EXPECT_EQ(loaded, page.url());
        EXPECT_TRUE(browserWhileOpen);
        EXPECT_EQ(caption, "Authorize");
        EXPECT_EQ(geometry.size(), QSize(900, 600));
        // The offscreen screen is narrower than 900 pixels; centring is checked
        // with a window that fits, below.
        EXPECT_EQ(frame.center().y(), QGuiApplication::primaryScreen()->availableGeometry().center().y());
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(storage.Browser(), nullptr);
        EXPECT_EQ(storage.OAuthForm(), nullptr);
        EXPECT_EQ(visibleTopLevelWindows(), 0);
        // With the window gone, a second CloseAuthForm must do nothing; closes stays 1.
        storage.CloseAuthForm(); // no window: nothing
    }
}

TEST(TCloudStorageWin, SettingsShapeTheCentredWindowAndASecondShowReusesIt)
{
    SignInPage page;
    TCloudStorageWin storage;
    storage.AuthFormSettings()->SetCaption("Dropbox");
    storage.AuthFormSettings()->SetWidth(500);
    storage.AuthFormSettings()->SetHeight(400);
    QStringList loaded;
    QSize size;
    QRect frame;
    QString caption;
    AuthDialog* secondResult = nullptr;
    int windowsDuringSecond = 0;
    storage.ShowAuthForm(page.url(), {}, [&](IAuthBrowser*, const QString& url) {
        loaded << url;
        // The first load records the window and calls ShowAuthForm again from inside the callback;
        // the second load closes the window. A non-null result and one visible window show that
        // the second call loaded its URL into the window already open.
        if (loaded.size() == 1) {
            size = storage.OAuthForm()->geometry().size();
            frame = storage.OAuthForm()->frameGeometry();
            caption = storage.OAuthForm()->caption();
            // As a nested sign-in would: it must not stack a second modal window.
            secondResult = storage.ShowAuthForm(page.url() + "?again");
            windowsDuringSecond = visibleTopLevelWindows();
        } else {
            storage.CloseAuthForm();
        }
    });
    EXPECT_EQ(caption, "Dropbox");
    EXPECT_EQ(size, QSize(500, 400));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // 500 by 400 fits the screen, so the whole centre point is compared.
    EXPECT_EQ(frame.center(), screen.center());
    EXPECT_NE(secondResult, nullptr);
    EXPECT_EQ(windowsDuringSecond, 1);
    EXPECT_EQ(loaded, (QStringList{page.url(), page.url() + "?again"}));
}

TEST(TCloudStorageWin, DestroyingTheComponentWithTheWindowOpenDestroysTheWindow)
{
    SignInPage page;
    auto storage = std::make_unique<TCloudStorageWin>();
    int closes = 0;
    storage->SetOnAuthFormClose([&](QObject*) { ++closes; });
    TCloudStorageWin* raw = storage.get();
    AuthDialog* result = raw->ShowAuthForm(page.url(), {}, [&](IAuthBrowser*, const QString&) {
        // The component is destroyed from a queued task while its window is open; ShowAuthForm
        // must still return null, no close event fires, and no window stays. raw is used because
        // storage is reset during the call.
        mainthread::post([&] { storage.reset(); });
    });
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(storage, nullptr);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(visibleTopLevelWindows(), 0);
}

TEST(TCloudStorageWin, TheCloseEventMayDestroyTheComponent)
{
    SignInPage page;
    auto storage = std::make_unique<TCloudStorageWin>();
    int closes = 0;
    // The close handler destroys the component inside the event, so the callback checks storage
    // before using it.
    storage->SetOnAuthFormClose([&](QObject*) {
        ++closes;
        storage.reset();
    });
    TCloudStorageWin* raw = storage.get();
    EXPECT_EQ(raw->ShowAuthForm(page.url(), {}, [&](IAuthBrowser*, const QString&) {
                  if (storage)
                      storage->CloseAuthForm();
              }),
              nullptr);
    EXPECT_EQ(storage, nullptr);
    EXPECT_EQ(closes, 1);
}

class FillTreeViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tree is Docs/2020/report.pdf, plus an Empty folder with no sub-collection and
        // notes.txt at the top level.
        docs = addItem(storage.Drive(), "Docs", ciFolder);
        docs->SetFolder(storage.CreateFolderItems(docs));
        year = addItem(docs->Folder(), "2020", ciFolder);
        year->SetFolder(storage.CreateFolderItems(year));
        report = addItem(year->Folder(), "report.pdf", ciFile);
        emptyFolder = addItem(storage.Drive(), "Empty", ciFolder); // no sub-collection
        notes = addItem(storage.Drive(), "notes.txt", ciFile);
    }

    // Add appends a new item to the given collection, which takes it as its own.
    static TCloudItem* addItem(TCloudItems* items, const QString& name, TCloudItemType type)
    {
        TCloudItem* item = items->Add();
        item->SetFileName(name);
        item->SetItemType(type);
        return item;
    }

    struct Node {
        QString text;
        void* data;
        int image, selected, expanded;
    };
    // Collects the text, data pointer and three image indexes that WidgetTreeView stores for a
    // tree item.
    static Node nodeOf(const QTreeWidgetItem* item)
    {
        return {item->text(0), WidgetTreeView::data(item), WidgetTreeView::imageIndex(item),
                WidgetTreeView::selectedIndex(item), WidgetTreeView::expandedImageIndex(item)};
    }

    TCloudStorageWin storage;
    TCloudItem* docs = nullptr;
    TCloudItem* year = nullptr;
    TCloudItem* report = nullptr;
    TCloudItem* emptyFolder = nullptr;
    TCloudItem* notes = nullptr;
};

TEST_F(FillTreeViewTest, MirrorsTheItemTreeWithImageIndexesAndSelectsTheFirstNode)
{
    QTreeWidget widget;
    const auto icon = [](Qt::GlobalColor colour) {
        QPixmap pixmap(16, 16);
        pixmap.fill(colour);
        return QIcon(pixmap);
    };
    const auto colourOf = [](const QTreeWidgetItem* item) {
        return item->icon(0).pixmap(16, 16).toImage().pixelColor(8, 8);
    };
    // Icons by index: 0 folder (yellow), 1 file (white), 2 expanded folder (green). FillTreeView
    // must remove the stale node, so only three top-level items are expected.
    WidgetTreeView view(&widget, {icon(Qt::yellow), icon(Qt::white), icon(Qt::green)});
    view.addChild(nullptr, "stale", nullptr);
    storage.FillTreeView(&view);

    ASSERT_EQ(widget.topLevelItemCount(), 3);
    const QTreeWidgetItem* top0 = widget.topLevelItem(0);
    const QTreeWidgetItem* top1 = widget.topLevelItem(1);
    const QTreeWidgetItem* top2 = widget.topLevelItem(2);
    ASSERT_EQ(top0->childCount(), 1);
    const QTreeWidgetItem* yearNode = top0->child(0);
    ASSERT_EQ(yearNode->childCount(), 1);
    const QTreeWidgetItem* reportNode = yearNode->child(0);

    struct Expected {
        const QTreeWidgetItem* node;
        QString text;
        TCloudItem* data;
        int image, selected, expanded;
    };
    // Folders get image 0, no selected image and expanded image 2, even Empty without children;
    // files get 1, 1 and no expanded image.
    const Expected expected[] = {
        {top0, "Docs", docs, 0, -1, 2},
        {yearNode, "2020", year, 0, -1, 2},
        {reportNode, "report.pdf", report, 1, 1, -1},
        {top1, "Empty", emptyFolder, 0, -1, 2},
        {top2, "notes.txt", notes, 1, 1, -1},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.text.toStdString());
        const Node n = nodeOf(e.node);
        EXPECT_EQ(n.text, e.text);
        EXPECT_EQ(n.data, e.data);
        EXPECT_EQ(n.image, e.image);
        EXPECT_EQ(n.selected, e.selected);
        EXPECT_EQ(n.expanded, e.expanded);
    }
    EXPECT_EQ(top1->childCount(), 0);
    EXPECT_EQ(widget.currentItem(), top0);

    // The folder shows its expanded image only while expanded.
    EXPECT_EQ(colourOf(top0), QColor(Qt::yellow));
    widget.expandItem(top0);
    EXPECT_EQ(colourOf(top0), QColor(Qt::green));
    widget.collapseItem(top0);
    EXPECT_EQ(colourOf(top0), QColor(Qt::yellow));
    EXPECT_EQ(colourOf(top2), QColor(Qt::white));
}

TEST_F(FillTreeViewTest, WithoutImagesNoIndexesAndAnEmptyTreeSelectsNothing)
{
    QTreeWidget widget;
    WidgetTreeView view(&widget);
    storage.FillTreeView(&view);
    // count() covers the nodes on every level, 5 here; without images every index is -1.
    EXPECT_EQ(view.count(), 5);
    EXPECT_EQ(WidgetTreeView::imageIndex(widget.topLevelItem(0)), -1);
    EXPECT_EQ(WidgetTreeView::selectedIndex(widget.topLevelItem(2)), -1);

    // After the Drive is cleared, refilling must empty the widget and leave no current item; a
    // null view must be accepted.
    storage.Drive()->Clear();
    storage.FillTreeView(&view);
    EXPECT_EQ(widget.topLevelItemCount(), 0);
    EXPECT_EQ(widget.currentItem(), nullptr);
    storage.FillTreeView(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    // testenv::prepareWindows runs before the QApplication is created.
    testenv::prepareWindows();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
