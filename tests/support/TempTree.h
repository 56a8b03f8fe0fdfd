#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace tsl::test {

// A real folder tree in a temporary directory, built from relative paths.
class TempTree {
public:
    TempTree() { ::chmod(QFile::encodeName(dir_.path()).constData(), 0755); }
    // Names that are not valid text defeat QDir's own removal; remove by bytes first.
    ~TempTree() {
        std::error_code ec;
        std::filesystem::remove_all(fsPath(""), ec);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // The tree's root, without a final "/".
    QString root() const { return dir_.path(); }
    QString path(const QString& relative) const { return dir_.path() + "/" + relative; }
    std::filesystem::path fsPath(const std::string& relative) const {
        return std::filesystem::path(QFile::encodeName(dir_.path()).toStdString()) / relative;
    }

    // Creates a file (and its folders); relative may hold raw bytes of any encoding.
    void file(const std::string& relative, const std::string& content = "x") const {
        const auto p = fsPath(relative);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    void folder(const std::string& relative) const {
        std::filesystem::create_directories(fsPath(relative));
    }
    void symlink(const std::string& target, const std::string& relative) const {
        const auto p = fsPath(relative);
        std::filesystem::create_directories(p.parent_path());
        std::filesystem::create_symlink(target, p);
    }
    void fifo(const std::string& relative) const {
        const auto p = fsPath(relative);
        std::filesystem::create_directories(p.parent_path());
        ::mkfifo(p.c_str(), 0644);
    }
    void mode(const std::string& relative, unsigned m) const {
        ::chmod(fsPath(relative).c_str(), m);
    }

private:
    QTemporaryDir dir_;
};

}  // namespace tsl::test
