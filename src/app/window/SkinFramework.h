#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <vector>

class QWidget;

namespace tsl {

// Our skin engine. The skin file is a Qt style sheet. It is driven late-bound, through
// numbered members, and keeps a log of every call so the order can be checked.
//
// Members:
//   2  method   LoadSkin(path, iniName)  reads the sheet; returns true when it could
//   1  property Options                  flags; bit value 1 lets ApplyWindow apply the sheet
//   5  property Repolish                 re-polish the window and its controls after applying
//  10  property FillBackground           the window paints its background where the sheet
//                                        sets none
//   3  method   ApplyWindow(handle)      gives the window with that native handle the sheet
class SkinFramework : public QObject {
    Q_OBJECT

public:
    enum class Kind { Method, PropertyGet, PropertyPut };
    enum Member { Options = 1, LoadSkin = 2, ApplyWindow = 3, Repolish = 5, FillBackground = 10 };
    static constexpr int kOptionApply = 1;

    struct Call {
        int dispId;
        Kind kind;
        QVariantList args;
        bool operator==(const Call&) const = default;
    };

    explicit SkinFramework(QObject* parent = nullptr);

    // Throws tsl::Error for an unknown member or wrong arguments, as a late-bound call would.
    QVariant invoke(int dispId, Kind kind, const QVariantList& args = {});

    const std::vector<Call>& calls() const { return calls_; }
    const QString& styleSheet() const { return sheet_; }

signals:
    void called(const tsl::SkinFramework::Call& call);

private:
    bool loadSkin(const QString& path);
    void applyWindow(QWidget* window);

    std::vector<Call> calls_;
    QString sheet_;
    int options_ = 0;
    bool repolish_ = false;
    bool fillBackground_ = false;
};

}  // namespace tsl
