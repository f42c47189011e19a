// Agreement links open in an in-app browser page over whatever is in front of the verification
// page. Only plain https links to a named host open: the page shows the link's host to the
// person, and a link with credentials in it could pass one host off as another.

#include "Dispatch/Dispatch.h"
#include "OrvantaFusionAuth/OrvantaFusionAuthDelegate.h"
#include "SafariServices/SFSafariViewController.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"

namespace orvanta {

std::shared_ptr<NSURL> OrvantaFusionAuthDelegate::orvantaAgreementURL(
    const std::optional<std::string>& urlString) {
  auto url = NSURL::URLWithString(urlString.value_or(""));
  if (!url) return nullptr;
  if (url->scheme() != "https") return nullptr;
  if (url->host().empty()) return nullptr;
  if (url->user() || url->password()) return nullptr;
  return url;
}

void OrvantaFusionAuthDelegate::openAgreementPage(std::shared_ptr<NSURL> url) {
  auto tint = orvantaPurple();
  DispatchQueue::main()->async([weak = weak_from_this(), url = std::move(url), tint] {
    auto self = weak.lock();
    if (!self) return;
    auto top = self->presentingController();
    if (!top) return;
    while (auto presented = top->presentedViewController()) top = presented;
    if (!top->view()->window()) return;
    if (top->isBeingDismissed()) return;
    // A second tap never stacks a second browser page.
    if (std::dynamic_pointer_cast<SFSafariViewController>(top)) return;
    auto browser = SFSafariViewController::initWithURL(url);
    browser->setPreferredControlTintColor(tint);
    top->presentViewController(browser, true);
  });
}

}  // namespace orvanta
