/*
 * Ties a button's click to the opening of an address in one base class; the derived types add only
 * their reflected names.
 */
#include "game/online/web_links.hpp"

#include "engine/core/reflection.hpp"
#include "engine/ui/button.hpp"
#include "engine/web/url_opener.hpp"

ZK_REFLECT(LinkButton, zk::Component) {
    t.field("btn", &LinkButton::btn).field("url", &LinkButton::url);
    t.message("Open", &LinkButton::Open);
}
ZK_REFLECT(Web, LinkButton) {}
ZK_REFLECT(QQqun, LinkButton) {}
ZK_REFLECT(guanwang, LinkButton) {}

void LinkButton::start() {
    // The listener can outlive this component, so it holds a Ref and tests it.
    zk::Ref<LinkButton> self(this);
    if (zk::Button* b = btn.get())
        b->on_click.add_listener([self] {
            if (self) self->Open();
        });
}

void LinkButton::Open() {
    zk::open_url(url);
}
