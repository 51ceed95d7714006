#pragma once

#include "platform/ClickTreeView.h"
#include "platform/StringGrid.h"
#include "ui/About.h"
#include "ui/KelvoraMain.h"

#include <QTabWidget>
#include <QTest>

#include <memory>

// The console's two windows as the program creates them, run in the current
// working directory, with helpers that act as the operator does.
class ConsoleWindow {
public:
    ConsoleWindow() : form(std::make_unique<TForm1>()), about(std::make_unique<TFormAbout>())
    {
        Form1 = form.get();
        FormAbout = about.get();
    }
    ~ConsoleWindow()
    {
        FormAbout = nullptr;
        Form1 = nullptr;
    }

    void show()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    template <typename T = QWidget>
    T *find(const char *name) const
    {
        T *found = form->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    ClickTreeView *tree() const { return find<ClickTreeView>("TreeView1"); }
    QTabWidget *pages() const { return find<QTabWidget>("PageControl1"); }
    StringGrid *grid(const char *name) const { return find<StringGrid>(name); }

    // The first top-level node of the text; invalid where there is none.
    QModelIndex unitNode(const QString &text) const
    {
        const QAbstractItemModel *nodes = tree()->model();
        for (int i = 0; i < nodes->rowCount(); ++i)
            if (nodes->index(i, 0).data().toString() == text)
                return nodes->index(i, 0);
        return {};
    }

    QModelIndex deviceNode(const QString &unit, const QString &device) const
    {
        const QModelIndex parent = unitNode(unit);
        const QAbstractItemModel *nodes = tree()->model();
        for (int i = 0; parent.isValid() && i < nodes->rowCount(parent); ++i)
            if (nodes->index(i, 0, parent).data().toString() == device)
                return nodes->index(i, 0, parent);
        return {};
    }

    // The texts of the node's children, or of the top-level nodes.
    QStringList childTexts(const QModelIndex &node = QModelIndex()) const
    {
        QStringList texts;
        const QAbstractItemModel *nodes = tree()->model();
        for (int i = 0; i < nodes->rowCount(node); ++i)
            texts << nodes->index(i, 0, node).data().toString();
        return texts;
    }

    QString selectedText() const { return tree()->selectedNode().data().toString(); }

    // A left click on the node's text, its parent expanded first so it can be
    // seen, near the text's left end: a click right of the text selects
    // nothing, and a name of thousands of characters is wider than the tree.
    void click(const QModelIndex &node) const
    {
        if (node.parent().isValid())
            tree()->expand(node.parent());
        tree()->scrollTo(node);
        const QRect visible = tree()->visualRect(node).intersected(tree()->viewport()->rect());
        QVERIFY2(!visible.isEmpty(), "the node is out of sight");
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, QPoint(visible.left() + 3, visible.center().y()));
    }

    // The captions of the tabs shown, in tab order.
    QStringList shownTabs() const
    {
        QStringList captions;
        for (int i = 0; i < pages()->count(); ++i)
            if (pages()->isTabVisible(i))
                captions << pages()->tabText(i);
        return captions;
    }

    // The displayed page's caption, or empty when no page is displayed.
    QString displayedPage() const
    {
        const int index = pages()->currentIndex();
        if (index < 0 || !pages()->isTabVisible(index) || !pages()->widget(index)->isVisible())
            return QString();
        return pages()->tabText(index);
    }

    std::unique_ptr<TForm1> form;
    std::unique_ptr<TFormAbout> about;
};
