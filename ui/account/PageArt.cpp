#include "ui/account/PageArt.h"

#include "app/zqutil.h"
#include "platform/ui/Image.h"
#include "ui/framework/zqskin.h"

std::shared_ptr<platform::Image> PngPicture(int id)
{
    const auto bytes = LoadPngResource(id);
    if (bytes.empty())
        return nullptr;
    auto image = platform::Image::FromMemory(bytes.data(), bytes.size());
    return image && image->Ok() ? image : nullptr;
}

std::shared_ptr<platform::Image> PngPictureOr(int id, std::shared_ptr<platform::Image> fallback)
{
    auto image = PngPicture(id);
    return image ? image : std::move(fallback);
}

std::shared_ptr<platform::Image> BackArrowPicture()
{
    return PngPictureOr(169, gSkin[kSkin_SignOnDlg_SignOnDlgback].bgImage);
}
