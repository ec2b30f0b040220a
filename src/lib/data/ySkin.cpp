/*
 * Implements the skin list and its controller. The constructor scans the Skins data folders for
 * .skinres files and adds one item per file, named after the file. ChangeSkin looks an item up by
 * name or index. ApplySkin then reads the file with a size limit, decodes it as UTF-8, hands the
 * text to ApplyStyleSheet and finally fires OnChangePainterData.
 */
#include "data/ySkin.h"

#include <QFile>
#include <QFileInfo>

#include "foundation/yUrlUtils.h"
#include "platform/FileList.h"
#include "platform/ProgramFolder.h"
#include "platform/TextCodec.h"

QString TyaSkinItem::FileName() const
{
    return FFileName;
}

void TyaSkinItem::SetFileName(const QString &AValue)
{
    FFileName = AValue;
}

QString TyaSkinItem::DisplayName() const
{
    return FDisplayName;
}

void TyaSkinItem::SetDisplayName(const QString &AValue)
{
    FDisplayName = AValue;
}

QString TyaSkinItem::SkinName() const
{
    return FSkinName;
}

void TyaSkinItem::SetSkinName(const QString &AValue)
{
    FSkinName = AValue;
}

std::unique_ptr<TyaSkins> TyaSkins::CreateNew()
{
    return std::make_unique<TyaSkins>();
}

TyaSkinItem *TyaSkins::AddItem()
{
    FItems.push_back(std::make_unique<TyaSkinItem>());
    return FItems.back().get();
}

TyaSkinItem *TyaSkins::AddItem(const QString &AFileName, const QString &ASkinName, const QString &ADisplayName)
{
    TyaSkinItem *item = AddItem();
    item->SetFileName(AFileName);
    item->SetSkinName(ASkinName);
    item->SetDisplayName(ADisplayName);
    return item;
}

void TyaSkins::Clear()
{
    FItems.clear();
}

int TyaSkins::Count() const
{
    return int(FItems.size());
}

bool TyaSkins::CheckIndex(int AIndex) const
{
    return AIndex >= 0 && AIndex < Count();
}

TyaSkinItem *TyaSkins::GetSkinItem(int AIndex) const
{
    return CheckIndex(AIndex) ? FItems[AIndex].get() : nullptr;
}

TyaSkinItem *TyaSkins::GetSkinItem(const QString &ASkinName) const
{
    for (const auto &item : FItems) {
        // The first match wins, so of "Dark" and "dark" only the earlier one can be found by name.
        if (item->SkinName().compare(ASkinName, Qt::CaseInsensitive) == 0)
            return item.get();
    }
    return nullptr;
}

void TyaSkins::ToStrings(QStringList &AStrings) const
{
    AStrings.clear();
    for (const auto &item : FItems)
        AStrings.append(TrimBlanks(item->DisplayName()).isEmpty() ? item->SkinName() : item->DisplayName());
}

TyaSkinController::TyaSkinController()
    : FSkins(TyaSkins::CreateNew())
    , FPainterData(std::make_unique<TyaSkinPainterData>())
{
    LoadSkins(DataFolders(QStringLiteral("Skins")));
}

TyaSkinController::~TyaSkinController() = default;

void TyaSkinController::LoadSkins(const QStringList &AFolders)
{
    // Clearing first makes a rescan replace the whole list; item pointers handed out before are no
    // longer valid.
    FSkins->Clear();
    QStringList files;
    GetFileListByExt(AFolders, files, QStringLiteral(".skinres"));
    for (const QString &file : std::as_const(files)) {
        // completeBaseName drops only the last suffix: "Blue.Night.skinres" gives "Blue.Night",
        // used as both skin and display name.
        const QString name = QFileInfo(file).completeBaseName();
        FSkins->AddItem(file, name, name);
    }
}

void TyaSkinController::ToStrings(QStringList &AStrings) const
{
    FSkins->ToStrings(AStrings);
}

bool TyaSkinController::ChangeSkin(const QString &ASkinName)
{
    const TyaSkinItem *item = FSkins->GetSkinItem(ASkinName);
    // A missing item gives false without touching the file system.
    return item && ApplySkin(*item);
}

bool TyaSkinController::ChangeSkin(int AIndex)
{
    const TyaSkinItem *item = FSkins->GetSkinItem(AIndex);
    return item && ApplySkin(*item);
}

bool TyaSkinController::CheckIndex(int AIndex) const
{
    return FSkins->CheckIndex(AIndex);
}

int TyaSkinController::SkinCount() const
{
    return FSkins->Count();
}

TyaSkinPainterData *TyaSkinController::PainterData() const
{
    return FPainterData.get();
}

void TyaSkinController::DoChangePainterData()
{
    if (OnChangePainterData)
        OnChangePainterData(this);
}

bool TyaSkinController::ApplySkin(const TyaSkinItem &AItem)
{
    QFile file(AItem.FileName());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // One byte past the limit tells a file too large; a device under a skin's name has no size
    // to ask for, and is never read to its end.
    const QByteArray bytes = file.read(MaxSkinFileSize + 1);
    // A read error gives false even when some bytes arrived.
    if (file.error() != QFileDevice::NoError)
        return false;
    // Example: a file of exactly MaxSkinFileSize bytes passes; one byte more makes read return
    // MaxSkinFileSize + 1, and OnTooLarge gets the skin name.
    if (bytes.size() > MaxSkinFileSize) {
        if (OnTooLarge)
            OnTooLarge(AItem.SkinName());
        return false;
    }
    const std::optional<QString> sheet = TextCodec::DecodeUtf8(bytes);
    // Bytes that are not valid UTF-8 give false; no style sheet is applied and no listener is
    // told.
    if (!sheet)
        return false;
    ApplyStyleSheet(*sheet);
    // Listeners of the painter data are told only after the new style sheet is in place.
    DoChangePainterData();
    return true;
}
