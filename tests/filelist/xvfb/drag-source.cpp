// A stand-in for a file manager: pressing its window starts dragging the files named on the
// command line (text/uri-list), offering copy or move with move proposed.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

class Source : public QWidget {
public:
    explicit Source(QStringList paths) : paths_(std::move(paths)) {
        setWindowTitle("drag-source");
        resize(120, 120);
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* mime = new QMimeData;
        QList<QUrl> urls;
        for (const QString& p : paths_)
            urls << QUrl::fromLocalFile(p);
        mime->setUrls(urls);
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        const Qt::DropAction a = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
        std::printf("drop action %d\n", int(a));
        std::fflush(stdout);
    }

private:
    QStringList paths_;
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Source s(app.arguments().mid(1));
    s.move(700, 50);
    s.show();
    return app.exec();
}
