define_command sum -global
declare_param $a 1
declare_param $b 2
return $a + $b
end
$s = sum b=5 1
$t = "x" $s
