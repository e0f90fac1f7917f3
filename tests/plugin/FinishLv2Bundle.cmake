# Finishes the LV2 bundle that the toolkit's writer made (run after it with cmake -P):
#   -DBUNDLE=<bundle folder> -DURI=<plug-in URI> -DEMAIL=<maker's e-mail address>
#   [-DLICENSE=<licence URI>]
# The writer puts the maker's address in as a bare name (foaf:mbox <name@host>), which a reader
# takes as a file beside the bundle: it becomes a mailto: address. Its presets store the property
# "<URI>:Program", which no file of the bundle declares: the manifest declares it, and says that
# the plug-in is a project (the subject of its maintainer and release).
file(READ "${BUNDLE}/dsp.ttl" dsp)
string(REPLACE "foaf:mbox <${EMAIL}>" "foaf:mbox <mailto:${EMAIL}>" dsp "${dsp}")
file(WRITE "${BUNDLE}/dsp.ttl" "${dsp}")

file(READ "${BUNDLE}/manifest.ttl" manifest)
set(license "")
if(LICENSE)
  set(license " ;\n\t<http://usefulinc.com/ns/doap#license> <${LICENSE}>")
endif()
if(NOT manifest MATCHES "rdfs:label \"Program\"")
  file(APPEND "${BUNDLE}/manifest.ttl"
    "<${URI}>\n"
    "\ta <http://usefulinc.com/ns/doap#Project>${license} .\n"
    "\n"
    "<${URI}:Program>\n"
    "\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;\n"
    "\trdfs:label \"Program\" ;\n"
    "\trdfs:comment \"The index of the host program a preset selects\" ;\n"
    "\trdfs:range xsd:int .\n")
endif()

# The writer lists the UI's "no user resize" feature as extension data and the options interface
# (extension data, where it is listed as well) as an optional feature: each stays only where its
# class belongs.
if(EXISTS "${BUNDLE}/ui.ttl")
  file(READ "${BUNDLE}/ui.ttl" ui)
  set(no_resize "")
  if(ui MATCHES "opts:interface ,\n\t\tui:noUserResize ,\n")
    set(no_resize "\t\tui:noUserResize ,\n")
    string(REPLACE "opts:interface ,\n\t\tui:noUserResize ,\n" "opts:interface ,\n" ui "${ui}")
  endif()
  string(REGEX REPLACE "(lv2:optionalFeature\n[^;]*)\t\topts:interface ,\n" "\\1" ui "${ui}")
  string(REPLACE "lv2:optionalFeature\n" "lv2:optionalFeature\n${no_resize}" ui "${ui}")
  file(WRITE "${BUNDLE}/ui.ttl" "${ui}")
endif()
