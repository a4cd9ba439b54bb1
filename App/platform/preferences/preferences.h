#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace ql {

/// The platform key-value preferences store: typed values (text, Boolean, integer, list of texts) under
/// text keys. With a file, every change is written at once and atomically (the whole store as one JSON
/// object; folder 0700, file 0600); without one it lives in memory only (tests).
///
/// A value read as a kind other than the one stored reads as absent. A file that cannot be read or parsed
/// leaves the store empty; a change that cannot be written throws `ql::Exception` and the change is undone.
class Preferences {
public:
    using Value = std::variant<QString, bool, qint64, QStringList>;

    /// A store in memory only.
    Preferences() = default;
    /// A store kept in `filePath`; the file is read now.
    explicit Preferences(QString filePath);
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    /// The file name of the process-wide store in the application-support folder.
    static QString defaultFileName();
    /// The process-wide store: the one installed with `setShared`, else "preferences.json" in the
    /// application-support folder (opened on first use).
    static Preferences& shared();
    /// Installs `store` as the process-wide store (not owned); nullptr goes back to the default.
    static void setShared(Preferences* store);

    std::optional<QString> getString(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;

    void setString(const QString& key, const QString& value);
    void setBool(const QString& key, bool value);
    void setInt(const QString& key, qint64 value);
    void setStringList(const QString& key, const QStringList& value);

    bool contains(const QString& key) const;
    QStringList keys() const;
    void remove(const QString& key);
    void clear();

    QString filePath() const { return m_filePath; }

    /// Holds back writing the file while it lives; the changes made meanwhile are written once at its end.
    /// A failure at that point is printed to the console (a destructor cannot throw), once until a save succeeds.
    class WriteBatch {
    public:
        explicit WriteBatch(Preferences& store);
        ~WriteBatch();
        WriteBatch(const WriteBatch&) = delete;
        WriteBatch& operator=(const WriteBatch&) = delete;

    private:
        Preferences& m_store;
    };

private:
    void put(const QString& key, std::optional<Value> value);
    void load();
    void save() const;

    QString m_filePath;
    QHash<QString, Value> m_values;
    QStringList m_order; // keys in the order first stored, so the file is stable
    int m_batchDepth = 0;
    bool m_dirty = false;
    // A batch's failed save was said on the console; said again only after a save succeeded.
    bool m_batchSaveFailed = false;
};

} // namespace ql
