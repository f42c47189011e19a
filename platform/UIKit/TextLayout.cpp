/*
 * Lays out attributed text with Pango and either reports its size or paints it through Cairo.
 * Measuring and drawing build their layouts with the same function and the same font options,
 * which keeps a measured size valid for the later drawing. They differ in the Pango context:
 * measuring reuses one per thread, while drawing makes one from the target Cairo context. Both
 * check first that the libraries have loaded, since the helpers call into them without checking.
 */
#include "UIKit/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "CoreGraphics/CairoLibrary.h"
#include "UIKit/TextLibrary.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"

namespace orvanta::text {

namespace {

// Without the text and vector libraries text has no size and draws as nothing, said once on
// standard error, rather than ending the run from inside layout.
bool librariesLoaded() {
  return drawing::cairoLibrary().getOrReport() && drawing::pangoLibrary().getOrReport();
}

// Has to run on a context before its layouts are measured. With hinting off, glyph advances are
// not rounded to whole pixels, so widths scale evenly. Pango copies the options, so they can be
// destroyed here.
void applyFontOptions(PangoContext* context) {
  cairo_font_options_t* options = drawing::cairo().font_options_create();
  drawing::cairo().font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  drawing::cairo().font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  drawing::cairo().font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  drawing::pango().cairo_context_set_font_options(context, options);
  drawing::cairo().font_options_destroy(options);
}

// Measuring needs no surface; each thread keeps one context for it.
PangoContext* measuringContext() {
  // Pango contexts must not be used by several threads at once, hence one for each. The holder
  // releases it when the thread ends, so callers must not unref it.
  thread_local struct Holder {
    PangoContext* context;
    Holder() {
      context =
          drawing::pango().font_map_create_context(drawing::pango().cairo_font_map_get_default());
      applyFontOptions(context);
    }
    ~Holder() { g_object_unref(context); }
  } holder;
  return holder.context;
}

// The caller frees the result. The absolute size keeps Pango from scaling by a screen resolution:
// 17 points become 17 * 1024 = 17408 Pango units.
PangoFontDescription* describe(const UIFont& font) {
  PangoFontDescription* d = drawing::pango().font_description_new();
  drawing::pango().font_description_set_family(d, font.cascadeFamilies().c_str());
  drawing::pango().font_description_set_weight(d, static_cast<PangoWeight>(font.numericWeight()));
  drawing::pango().font_description_set_absolute_size(d, font.pointSize() * PANGO_SCALE);
  return d;
}

// Maps 0 to 1 onto Pango's 16-bit range, clamping first so that out-of-range colours cannot wrap:
// 0.5 becomes 32768 and 1.2 becomes 65535.
guint16 channel(CGFloat v) {
  return static_cast<guint16>(std::lround(std::clamp<CGFloat>(v, 0, 1) * 65535));
}

// Start and end are byte offsets into the UTF-8 text, the end exclusive. The list takes ownership
// of the attribute, so it is not freed here.
void insert(PangoAttrList* list, PangoAttribute* attr, size_t start, size_t end) {
  attr->start_index = static_cast<guint>(start);
  attr->end_index = static_cast<guint>(end);
  drawing::pango().attr_list_insert(list, attr);
}

void addColor(PangoAttrList* list, const UIColor& color, size_t start, size_t end) {
  insert(list,
         drawing::pango().attr_foreground_new(channel(color.red()), channel(color.green()),
                                              channel(color.blue())),
         start, end);
  // The text library reads an alpha of 0 as "unset"; the faintest alpha is as good as none.
  insert(list,
         drawing::pango().attr_foreground_alpha_new(std::max<guint16>(1, channel(color.alpha()))),
         start, end);
}

// Returns a layout the caller must unref. The style's font and colour are set first as defaults,
// and the text's runs are added over them.
PangoLayout* makeLayout(PangoContext* context, const NSAttributedString& text, const Style& style,
                        CGFloat width) {
  PangoLayout* layout = drawing::pango().layout_new(context);
  const std::string& s = text.string();
  drawing::pango().layout_set_text(layout, s.data(), static_cast<int>(s.size()));

  auto font = style.font ? style.font : UIFont::systemFontOfSize(UIFont::systemFontSize());
  PangoFontDescription* base = describe(*font);
  drawing::pango().layout_set_font_description(layout, base);
  drawing::pango().font_description_free(base);

  PangoAttrList* list = drawing::pango().attr_list_new();
  auto color = style.color ? style.color : UIColor::blackColor();
  // Goes in before the runs: where two colours cover the same text, Pango uses the one inserted
  // later.
  addColor(list, *color, 0, s.size());
  for (const auto& run : text.runs()) {
    // Runs count UTF-16 units but Pango counts bytes. After a leading "é", index 1 is byte 2,
    // because that letter is one unit and two bytes.
    const size_t start = text.utf8OffsetOfIndex(run.range.location);
    const size_t end = text.utf8OffsetOfIndex(run.range.location + run.range.length);
    auto f = run.attributes.find(NSFontAttributeName);
    if (f != run.attributes.end())
      if (auto runFont = std::dynamic_pointer_cast<UIFont>(f->second)) {
        PangoFontDescription* d = describe(*runFont);
        insert(list, drawing::pango().attr_font_desc_new(d), start, end);
        // The attribute holds its own copy of the description.
        drawing::pango().font_description_free(d);
      }
    auto c = run.attributes.find(NSForegroundColorAttributeName);
    if (c != run.attributes.end())
      if (auto runColor = std::dynamic_pointer_cast<UIColor>(c->second))
        addColor(list, *runColor, start, end);
  }
  drawing::pango().layout_set_attributes(layout, list);
  drawing::pango().attr_list_unref(list);

  // Without a usable width the layout stays unbounded: lines break only where the text does, and
  // numberOfLines has no effect.
  if (std::isfinite(width) && width > 0) {
    drawing::pango().layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
    // Breaks between words, and inside a word only when it is too long for a line by itself.
    drawing::pango().layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    if (style.numberOfLines > 0) {
      drawing::pango().layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
      // A negative height is a number of lines to Pango, where a positive one would be a distance.
      drawing::pango().layout_set_height(layout, -style.numberOfLines);
    }
  }
  switch (style.alignment) {
    case NSTextAlignment::center:
      drawing::pango().layout_set_alignment(layout, PANGO_ALIGN_CENTER);
      break;
    case NSTextAlignment::right:
      drawing::pango().layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
      break;
    case NSTextAlignment::justified:
      // Justifying stretches the spaces between words and is a setting separate from alignment,
      // which keeps its left default.
      drawing::pango().layout_set_justify(layout, TRUE);
      break;
    case NSTextAlignment::left:
    case NSTextAlignment::natural:
      drawing::pango().layout_set_alignment(layout, PANGO_ALIGN_LEFT);
      break;
  }
  return layout;
}

CGSize logicalSize(PangoLayout* layout) {
  PangoRectangle logical;
  // The logical rectangle covers advances and line height, not just the inked pixels, so text
  // without tall letters takes the same height.
  drawing::pango().layout_get_extents(layout, nullptr, &logical);
  return {static_cast<CGFloat>(logical.width) / PANGO_SCALE,
          static_cast<CGFloat>(logical.height) / PANGO_SCALE};
}

}  // namespace

CGSize measure(const NSAttributedString& text, const Style& style, CGFloat width) {
  // Pango gives even an empty layout the height of a line, so empty text is answered here.
  if (text.length() == 0 || !librariesLoaded()) return CGSizeZero;
  PangoLayout* layout = makeLayout(measuringContext(), text, style, width);
  const CGSize size = logicalSize(layout);
  g_object_unref(layout);
  // The small subtraction keeps floating-point noise from adding a point: 20.0000001 stays 20. A
  // real excess is at least 1/1024 of a point and still rounds up to 21.
  return {std::ceil(size.width - 1e-6), std::ceil(size.height - 1e-6)};
}

void draw(CGContextRef context, const NSAttributedString& text, const Style& style, CGRect rect) {
  if (!context || text.length() == 0 || CGRectIsNull(rect) || !librariesLoaded()) return;
  // Makes a negative width or height positive, as the width limit and the centring below expect.
  const CGRect r = CGRectStandardize(rect);
  cairo_t* cr = context->cairo();
  PangoContext* pango = drawing::pango().cairo_create_context(cr);
  applyFontOptions(pango);
  PangoLayout* layout = makeLayout(pango, text, style, r.size.width);
  const CGSize size = logicalSize(layout);
  drawing::cairo().save(cr);
  // Text 20 high in a rectangle 44 high starts 12 down. Taller text gets a negative offset and
  // spills out equally above and below, as nothing clips it here.
  drawing::cairo().move_to(cr, r.origin.x, r.origin.y + (r.size.height - size.height) / 2);
  // Colours come from the attributes; the context's alpha dims the whole text.
  const CGFloat alpha = context->state().alpha;
  // Painting into a group and fading it once keeps overlapping glyphs from showing darker where
  // they meet. At full alpha the extra surface is skipped.
  if (alpha < 1) drawing::cairo().push_group(cr);
  drawing::pango().cairo_show_layout(cr, layout);
  if (alpha < 1) {
    drawing::cairo().pop_group_to_source(cr);
    drawing::cairo().paint_with_alpha(cr, alpha);
  }
  // Undoes the source that pop_group_to_source set, so later drawing keeps its own colour.
  drawing::cairo().restore(cr);
  g_object_unref(layout);
  g_object_unref(pango);
}

}  // namespace orvanta::text
