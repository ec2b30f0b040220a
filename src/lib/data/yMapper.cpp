/*
 * Implements the mapper. The constructor either creates or opens the two blocks. Each value is one
 * 32-bit word at offset 0 of its block. SetData's wake-up looks up the published window in the
 * main block only after the new data word is written, so a woken window already finds the new
 * value.
 */
#include "data/yMapper.h"

#include <memory>

#include "platform/LocalMessage.h"

TyaMapperHandler::TyaMapperHandler(bool ACreate)
    : TyaMapperHandler(ACreate, QStringLiteral("yMainMapSign"), QStringLiteral("yPlugInMapSign"))
{
}

TyaMapperHandler::TyaMapperHandler(bool ACreate, const QString &AMainMapName, const QString &APlugInMapName)
    : FMainMapName(AMainMapName)
    , FPlugInMapName(APlugInMapName)
    , FCreated(ACreate)
{
    if (ACreate)
        CreateMappedFiles();
    else
        OpenMappedFiles();
}

TyaMapperHandler::~TyaMapperHandler()
{
    CloseMappedFiles();
}

void TyaMapperHandler::CloseMappedFiles()
{
    if (FCreated)
        Clear();
    FPlugInMap.Close();
    FMainMap.Close();
}

void TyaMapperHandler::OpenMappedFiles()
{
    FPlugInMap.Open(FPlugInMapName, MapSize);
    FMainMap.Open(FMainMapName, MapSize);
}

void TyaMapperHandler::CreateMappedFiles()
{
    FPlugInMap.Create(FPlugInMapName, MapSize);
    FMainMap.Create(FMainMapName, MapSize);
}

std::uint32_t TyaMapperHandler::GetData() const
{
    return FPlugInMap.ReadUInt32(0);
}

void TyaMapperHandler::SetData(std::uint32_t AData, bool ANotify)
{
    // Without an open plug-in block nothing is stored and nothing is sent, even when ANotify is
    // set.
    if (!FPlugInMap.IsOpen())
        return;
    FPlugInMap.WriteUInt32(0, AData);
    const std::uint32_t window = GetMainInstance();
    if (ANotify && window != 0)
        SendLocalMessage(LocalMessagePortPath(window), MapperMessageSign, NotifyTimeoutMs);
}

void TyaMapperHandler::Clear()
{
    FPlugInMap.WriteUInt32(0, 0);
    FMainMap.WriteUInt32(0, 0);
}

std::uint32_t TyaMapperHandler::GetMainInstance() const
{
    return FMainMap.ReadUInt32(0);
}

void TyaMapperHandler::SetMainInstance(std::uint32_t AHandle)
{
    FMainMap.WriteUInt32(0, AHandle);
}

TyaMapperHandler *GetMapperHandler()
{
    // A function-local static is made on the first call, thread-safely, and destroyed at program
    // end. Being a creator, it then clears both values through CloseMappedFiles.
    static const auto mapper = std::make_unique<TyaMapperHandler>(true);
    return mapper.get();
}
