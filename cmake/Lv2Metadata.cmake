# Run after JUCE has written the LV2 bundle's dsp.ttl (cmake -DTTL=<path> -P Lv2Metadata.cmake).
# JUCE's writer knows only two LV2 classes (plug-in or instrument), writes the maker's e-mail
# address even when there is none (an empty IRI reference resolves to the Turtle file's own path,
# which hosts then show as the author's address), and gives every parameter a float range, so
# hosts that go by the range (Ardour among them) offer a choice of two names as a slider from 0 to
# 1. This gives the plug-in its class, drops the empty address and gives each parameter with named
# choices (not a switch) an integer range; it fails loudly when JUCE's output no longer looks as
# expected. JUCE's LV2 wrapper takes integer values for any parameter.
file(READ "${TTL}" ttl)

set(plugin_class "\ta lv2:Plugin ;\n\tdoap:name")
string(FIND "${ttl}" "${plugin_class}" at)
if(at EQUAL -1)
  string(FIND "${ttl}" "lv2:AnalyserPlugin" done)
  if(done EQUAL -1)
    message(FATAL_ERROR "${TTL}: the plug-in's class statement was not found")
  endif()
else()
  string(REPLACE "${plugin_class}" "\ta lv2:Plugin , lv2:AnalyserPlugin ;\n\tdoap:name" ttl "${ttl}")
endif()

string(REPLACE "\t\tfoaf:mbox <> ;\n" "" ttl "${ttl}")
string(FIND "${ttl}" "foaf:mbox <>" empty_mbox)
if(NOT empty_mbox EQUAL -1)
  message(FATAL_ERROR "${TTL}: an empty foaf:mbox remains")
endif()

# One statement per parameter: "plug:mode\n\ta lv2:Parameter ;\n ... ;\n\tlv2:portProperty
# lv2:enumeration ;\n ... ] .\n". Semicolons would split CMake's lists, so they are set aside.
string(REPLACE ";" "<semicolon>" ttl "${ttl}")
string(REGEX MATCHALL "plug:[A-Za-z0-9_]+\n\ta lv2:Parameter <semicolon>[^.]*" parameters "${ttl}")
set(choices 0)
foreach(parameter IN LISTS parameters)
  if(parameter MATCHES "lv2:portProperty lv2:enumeration <semicolon>"
     AND parameter MATCHES "rdfs:range atom:Float <semicolon>")
    string(REPLACE "rdfs:range atom:Float" "rdfs:range atom:Int" stepped "${parameter}")
    string(REPLACE "lv2:portProperty lv2:enumeration <semicolon>"
      "lv2:portProperty lv2:enumeration , lv2:integer <semicolon>" stepped "${stepped}")
    string(REPLACE "${parameter}" "${stepped}" ttl "${ttl}")
    math(EXPR choices "${choices} + 1")
  endif()
endforeach()
string(REPLACE "<semicolon>" ";" ttl "${ttl}")
if(choices EQUAL 0 AND NOT ttl MATCHES "rdfs:range atom:Int ;")
  message(FATAL_ERROR "${TTL}: no parameter with named choices was found")
endif()

file(WRITE "${TTL}" "${ttl}")
