/*
 * Prefers a PNG resource picture and otherwise falls back to a skin image; for the back arrow,
 * that is the sign-on dialog's back image.
 */
#include "ui/account/PageArt.h"

#include "ui/framework/ResourcePicture.h"

#include "app/zqutil.h"
#include "platform/ui/Image.h"
#include "ui/framework/zqskin.h"

std::shared_ptr<platform::Image> PngPictureOr(int id, std::shared_ptr<platform::Image> fallback)
{
    auto image = PngResourcePicture(id);
    return image ? image : std::move(fallback);
}

std::shared_ptr<platform::Image> BackArrowPicture()
{
    return PngPictureOr(169, gSkin[kSkin_SignOnDlg_SignOnDlgback].bgImage);
}
