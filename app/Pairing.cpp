#include "app/Pairing.h"

#include "core/model/IOBauteil.h"
#include "core/model/Makro.h"
#include "core/services/Globals.h"
#include "core/sheet/AppLinks.h"
#include "core/sheet/Platine.h"
#include "core/stream/ValueStream.h"
#include "frontpanel/Design.h"
#include "frontpanel/ElementRegistry.h"

TDesign* DesignOfSheet(FrontPanelLink& panel, const TPlatine& sheet) {
    if (sheet.OwnerMacro && sheet.OwnerMacro->InnerDesign) return sheet.OwnerMacro->InnerDesign;
    return panel.MainDesign();
}

void CreateFrontElement(FrontPanelLink& panel, TPlatine& sheet, TIOBauteil& component, ValueReader& reader,
                        uint8_t version) {
    // Library parts are written without front-panel data and get no element.
    if (ImportingFlag) return;

    TDesign* design = component.FrontClassName.isEmpty() ? nullptr : DesignOfSheet(panel, sheet);
    if (!design) {
        // No element to read the record into: its length is known only to the element class,
        // so a stream that carries one cannot be continued.
        if (reader.ReadBoolean())
            reader.Fail(QStringLiteral("Front-panel element data of %1 cannot be read here")
                            .arg(QString::fromLatin1(component.ClassName())));
        return;
    }

    TFP_Element* element = nullptr;
    try {
        element = design->AddElement(component.FrontClassName.str());
    } catch (const UnknownElementClass& e) {
        reader.Fail(QStringLiteral("Unknown front-panel element class \"%1\" of %2")
                        .arg(e.name(), QString::fromLatin1(component.ClassName())));
    }
    element->ElementName = component.DesignatorPrefix.str() + QString::number(component.Number);
    element->OwnerDesign = design;
    component.SetFrontElement(element);
    component.BindFrontElement(*element);
    // The designer can delete an element on its own; the component must not keep pointing at
    // it. A component is always unlinked (RemoveFrontElement) before it goes, so it is alive here.
    TIOBauteil* owner = &component;
    QObject::connect(element, &QObject::destroyed, [owner, element] {
        if (owner->FrontElement == element) owner->SetFrontElement(nullptr);
    });

    if (reader.ReadBoolean()) design->ReadElement(element, reader, version);
    panel.CheckPageTabs();
}

void WriteFrontElement(TIOBauteil& component, ValueWriter& writer) {
    TFP_Element* element = component.FrontElement;
    if (element && element->OwnerDesign) element->OwnerDesign->WriteElement(element, writer);
}

void RemoveFrontElement(TIOBauteil& component) {
    TFP_Element* element = component.FrontElement;
    if (!element) return;
    component.SetFrontElement(nullptr);
    if (element->OwnerDesign) element->OwnerDesign->RemoveElement(element);
}

void SyncMacroPins(TPlatine& sheet, int count) {
    TMakro* macro = sheet.OwnerMacro;
    if (!macro) return;
    macro->SetPinCount(count);
    for (int32_t k = 1; k <= macro->PinTotal; ++k) macro->SetPinName(k, sheet.MacroPinName(k));
    if (sheet.ParentSheet) sheet.ParentSheet->InvalidateObject(*macro);
}

// ---------------------------------------------------------------- nested designs

namespace {

TDesign* TopDesign(TDesign* design) {
    while (design && design->OwnerDesign) design = design->OwnerDesign;
    return design;
}

}  // namespace

void ReadMacroWithDesign(TDesign& parent, TMakro& macro, ValueReader& reader, TPlatine& sheet,
                         std::unique_ptr<TPlatine> inner) {
    auto* nested = static_cast<TDesign*>(parent.AddElement(QStringLiteral("TDesign")));
    nested->OwnerDesign = &parent;
    if (TDesign* top = TopDesign(&parent)) nested->SetFrontplattenNR(top->AktiveFrontplatte());
    macro.InnerDesign = nested;
    macro.ParentDesign = &parent;
    NameMacroDesign(macro);
    TPlatine& s = *inner;
    s.Visible = false;
    macro.SetInnerSheet(std::move(inner), sheet);
    try {
        s.ReadSheet(reader);
        nested->ReadDesign(reader, reader.Version());
    } catch (...) {
        // The elements of the inner sheet's components go with the design; the components
        // are unlinked as their elements are destroyed.
        macro.InnerDesign = nullptr;
        macro.ParentDesign = nullptr;
        parent.RemoveElement(nested);
        throw;
    }
    // Sized to its elements; a project's macro record then gives it its stored place.
    const QRect content = nested->GetContentRect();
    nested->resize(content.right() + 1 + 12, content.bottom() + 1 + 12);
    nested->RestoreZOrder();
    if (nested->Elements.empty()) nested->SetisVisible(false);
    macro.SetPinCount(s.MacroPinCount());
    for (int32_t k = 1; k <= macro.PinTotal; ++k) macro.SetPinName(k, s.MacroPinName(k));
}

MacroDesignFrame MacroDesignFrameOf(const TMakro& macro) {
    TDesign* nested = macro.InnerDesign;
    if (!nested || !macro.ParentDesign) return macro.DesignFrame;
    // The stacking numbers are given before saving; a framed design reports its true place.
    macro.ParentDesign->NumberZOrder();
    const QRect r = macro.ParentDesign->ElementRect(nested);
    MacroDesignFrame d;
    d.ZOrder = nested->ZOrderNr;
    d.Transparent = nested->GetBisteTransparent();
    d.Left = r.left();
    d.Top = r.top();
    d.Width = r.width();
    d.Height = r.height();
    d.Page = nested->FrontplattenNR;
    return d;
}

void PlaceMacroDesign(TMakro& macro, const MacroDesignFrame& frame, bool withOrder, bool withPage) {
    TDesign* nested = macro.InnerDesign;
    if (!nested) return;
    nested->setGeometry(frame.Left, frame.Top, frame.Width, frame.Height);
    if (withOrder) {
        nested->ZOrderNr = frame.ZOrder;
        nested->SetBisteTransparent(frame.Transparent);
    }
    if (withPage) nested->SetFrontplattenNR(frame.Page);
}

void RemoveMacroDesign(TMakro& macro) {
    TDesign* nested = macro.InnerDesign;
    if (!nested) return;
    macro.InnerDesign = nullptr;
    TDesign* parent = macro.ParentDesign ? macro.ParentDesign : nested->OwnerDesign;
    macro.ParentDesign = nullptr;
    if (parent && parent->IndexOfElement(nested) >= 0)
        parent->RemoveElement(nested);
    else
        delete nested;
}

void NameMacroDesign(TMakro& macro) {
    if (macro.InnerDesign)
        macro.InnerDesign->ElementName = (QStringLiteral("Makro: ") + macro.MacroName.str()).left(17);
}
