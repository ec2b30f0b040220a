#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

// Creates and remembers the views embedded in the main window: one per view class, made on
// the first request and filling the parent it is given. The views belong to their parents;
// the master only remembers them, so a view destroyed with its window is forgotten.
class TyaCustomClientMaster
{
public:
    TyaCustomClientMaster() = default;
    TyaCustomClientMaster(const TyaCustomClientMaster &) = delete;
    TyaCustomClientMaster &operator=(const TyaCustomClientMaster &) = delete;
    virtual ~TyaCustomClientMaster();

    int Count() const;

    template <class T>
    T *GetClientInstance(QWidget *AParent)
    {
        const QString name = QString::fromLatin1(T::staticMetaObject.className());
        QPointer<QWidget> &view = FClientList[name];
        if (!view) {
            view = new T(AParent);
            Embed(view, AParent);
        }
        return static_cast<T *>(view.data());
    }

private:
    static void Embed(QWidget *AView, QWidget *AParent);

    QHash<QString, QPointer<QWidget>> FClientList;
};
